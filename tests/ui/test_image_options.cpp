// The image options of the window: what the saved background, format and quality come to for
// the chosen model, the "Image options" dialog, and the window that saves them, shows them in
// its quote line and sends them with every batch and every retry, never to a model that takes
// none, and never as a transparent JPEG.

#include <atomic>
#include <filesystem>
#include <string>

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "core/catalogue/ai_providers.h"
#include "core/offer/quote.h"
#include "core/providers/exceptions.h"
#include "core/text/json_text.h"
#include "core/text/text_encoding.h"
#include "ui/components/ai_model.h"
#include "ui/components/ai_provider.h"
#include "ui/components/api_key.h"
#include "ui/components/create_button.h"
#include "ui/components/folder_picker.h"
#include "ui/components/image_options_dialog.h"
#include "ui/components/prompt_input.h"
#include "ui/components/settings_panel.h"
#include "ui/components/variations.h"
#include "ui/image_output_choice.h"
#include "ui/main_window.h"
#include "ui/style_sheets.h"
#include "window_fixture.h"

using orvanta::ImageOutputOptions;
using orvanta::Json;
using orvanta::test::AdapterCall;
using orvanta::test::ScriptedService;
using orvanta::test::WindowHarness;
using orvanta::ui::ImageOptionsDialog;
using orvanta::ui::ImageOutputChoice;
using orvanta::ui::MainWindow;

// Registers ImageOutputOptions with the meta-type system. This lets it be a QTest data column and
// be read back from QSignalSpy arguments with value<>().
Q_DECLARE_METATYPE(ImageOutputOptions)

namespace {

// Batches count as finished only after the window's completion hold, plus five seconds of slack.
constexpr int AFTER_HOLD_MS = MainWindow::COMPLETION_HOLD_MS + 5000;
// The fixed text used for a model that takes no options: it heads the tooltip and fills the
// disabled boxes' tooltips and the dialog note. It is compared exactly below.
const QString CHAT_TEXT = QString::fromLatin1(orvanta::ui::CHAT_TAKES_NO_OPTIONS_TEXT);
// Exact refusal text, shown both in the dialog's note and in the create button's status line.
const QString TRANSPARENT_JPEG_FAULT = QStringLiteral(
    "A transparent background needs the png or webp format: JPEG has no transparency.");

QString text_of(const std::string& text) {
    return QString::fromStdString(text);
}

// Selects by item data, the value stored in settings, not by the visible label. An unknown value
// fails the test, with that value as the message.
void choose(QComboBox* box, const char* value) {
    const int index = box->findData(QString::fromLatin1(value));
    QVERIFY2(index >= 0, value);
    box->setCurrentIndex(index);
}

}  // namespace

// Each test gets a fresh WindowHarness from init. A window opened through open_window is deleted
// in cleanup.
class ImageOptionsTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void initTestCase() { orvanta::ui::install_font_substitutes(); }
    void init() { harness = std::make_unique<WindowHarness>(); }
    void cleanup() {
        // The window is deleted before the harness whose services it was built from.
        delete window;
        window = nullptr;
        harness.reset();
    }

    void what_a_model_is_sent_data();
    void what_a_model_is_sent();
    void the_dialog_refuses_a_transparent_jpeg_data();
    void the_dialog_refuses_a_transparent_jpeg();
    void the_dialog_for_a_chat_model_keeps_the_options_out_of_reach();
    void cancel_changes_nothing();

    void chosen_options_are_saved_shown_sent_and_reloaded();
    void a_chat_model_is_sent_the_defaults_and_the_button_says_so();
    void a_saved_transparent_jpeg_is_refused_at_the_click();
    void retry_failed_sends_the_options_chosen_now();
    void at_the_defaults_the_quote_line_is_the_quote_alone();
    void the_quote_prices_the_chosen_quality();

  private:
    // Creates the settings file's folder first, so the write has somewhere to go. The JSON is
    // indented by two.
    void save_settings(const Json& document) {
        std::filesystem::create_directories(harness->settings_file().parent_path());
        orvanta::write_text(harness->settings_file(), orvanta::dumps_json(document, 2));
    }
    Json saved_settings() const {
        return orvanta::loads_json(orvanta::read_text(harness->settings_file()));
    }
    // Kept in the member so cleanup deletes it; a test that opens a second window deletes the
    // first itself.
    MainWindow* open_window() {
        window = new MainWindow(harness->services());
        window->show();
        return window;
    }
    // Opens the dialog by clicking the variations panel's button, as a user would. It returns
    // nullptr unless the window has a visible ImageOptionsDialog child, so the callers' null
    // checks also catch a dialog that never appeared.
    ImageOptionsDialog* open_dialog() {
        QPushButton* button = window->settings_panel->variations->image_options_button;
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        auto* dialog = window->findChild<ImageOptionsDialog*>();
        return dialog != nullptr && dialog->isVisible() ? dialog : nullptr;
    }
    // Types the prompts and a key, clicks Create, then waits until generation is over, the
    // completion hold included.
    void run_batch(const QString& prompts) {
        window->prompt_input->set_prompts_text(prompts);
        window->settings_panel->api_key->set_api_key(QStringLiteral("sk-typed"));
        click(window->settings_panel->create_button->button);
        QTRY_VERIFY_WITH_TIMEOUT(!window->is_generating(), AFTER_HOLD_MS);
    }
    void click(QPushButton* button) {
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    }
    QString status() const { return window->settings_panel->create_button->status_label->text(); }
    QString quote_line() const { return window->prompt_input->quote_label->text(); }
    QPushButton* options_button() const {
        return window->settings_panel->variations->image_options_button;
    }

    std::unique_ptr<WindowHarness> harness;
    MainWindow* window = nullptr;
};

void ImageOptionsTest::what_a_model_is_sent_data() {
    QTest::addColumn<QString>("service");
    QTest::addColumn<QString>("model");
    QTest::addColumn<ImageOutputOptions>("saved");
    QTest::addColumn<ImageOutputOptions>("sent");
    QTest::addColumn<bool>("takes_options");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("line");

    // None of these three values is a default, so every field shows in the summary.
    const ImageOutputOptions chosen{"transparent", "webp", "high"};
    // The options summary is appended after " · " and names only the fields that differ from the
    // defaults (auto background, png, auto quality). A transparent JPEG at quality auto, for
    // example, reads "Background transparent, JPEG".
    const QString quote = QStringLiteral("4 images \u00B7 $0.1600 (models.json)");
    QTest::newRow("images endpoint, defaults")
        << "OpenRouter"
        << "SDXL" << ImageOutputOptions{} << ImageOutputOptions{} << true << "Image options"
        << quote;
    QTest::newRow("images endpoint, chosen")
        << "OpenRouter"
        << "SDXL" << chosen << chosen << true << "Image options"
        << quote + QStringLiteral(" \u00B7 Background transparent, WebP, quality high");
    QTest::newRow("OpenAI, chosen")
        << "OpenAI"
        << "GPT-Image-1" << chosen << chosen << true << "Image options"
        << quote + QStringLiteral(" \u00B7 Background transparent, WebP, quality high");
    // The saved options differ from the defaults, but this model takes none. The defaults are
    // sent, the button adds "(not used)", and the line is the quote alone.
    QTest::newRow("chat endpoint, chosen: the defaults are sent")
        << "OpenRouter"
        << "FLUX Dev" << chosen << ImageOutputOptions{} << false << "Image options (not used)"
        << quote;
    // Nothing saved differs from the defaults, so the plain label is kept even for a chat model.
    QTest::newRow("chat endpoint, defaults")
        << "OpenRouter"
        << "FLUX Schnell" << ImageOutputOptions{} << ImageOutputOptions{} << false
        << "Image options" << quote;
    // Refused where it would be used, not silently changed on the way.
    QTest::newRow("images endpoint, a transparent JPEG")
        << "OpenRouter"
        << "SDXL" << ImageOutputOptions{"transparent", "jpeg", "auto"}
        << ImageOutputOptions{"transparent", "jpeg", "auto"} << true << "Image options"
        << quote + QStringLiteral(" \u00B7 Background transparent, JPEG");
    // A model missing from the catalogue is treated as one that takes options, so the chosen
    // values are sent to it.
    QTest::newRow("a model the catalogue does not know, chosen")
        << "OpenRouter"
        << "Gone Model" << chosen << chosen << true << "Image options"
        << quote + QStringLiteral(" \u00B7 Background transparent, WebP, quality high");
}

void ImageOptionsTest::what_a_model_is_sent() {
    QFETCH(QString, service);
    QFETCH(QString, model);
    QFETCH(ImageOutputOptions, saved);
    QFETCH(ImageOutputOptions, sent);
    QFETCH(bool, takes_options);
    QFETCH(QString, button);
    QFETCH(QString, line);

    // Decides, from the saved options, service and model alone, what reaches the adapter.
    const ImageOutputChoice choice =
        orvanta::ui::image_output_for_model(saved, service.toStdString(), model.toStdString());
    QVERIFY(choice.sent == sent);
    QCOMPARE(choice.takes_options, takes_options);
    // True only when the model takes no options and something other than the defaults is saved. Of
    // these rows, only the FLUX Dev one.
    QCOMPARE(choice.saved_not_used, !takes_options && !saved.is_default());
    QCOMPARE(text_of(orvanta::ui::image_options_button_text(choice)), button);
    QCOMPARE(text_of(orvanta::ui::quote_line("4 images \u00B7 $0.1600 (models.json)", choice)),
             line);
    // Without prompts the line is the options alone, and empty at the defaults.
    QCOMPARE(text_of(orvanta::ui::quote_line({}, choice)),
             text_of(orvanta::image_output_summary(sent)));

    // The 3 is the request count, which the tooltip names at its end in every row.
    const QString tooltip = text_of(orvanta::ui::image_options_tooltip(choice, saved, 3));
    // Only for a chat model does the tooltip open with the no-options text.
    QCOMPARE(tooltip.startsWith(CHAT_TEXT), !takes_options);
    QVERIFY2(tooltip.endsWith(QStringLiteral("3 requests at a time.")), qPrintable(tooltip));
    if (choice.saved_not_used) {
        // What is saved and left unsent is named, so the user knows why nothing changes.
        QVERIFY2(tooltip.contains(QStringLiteral("(Background transparent, WebP, quality high)")),
                 qPrintable(tooltip));
    }
}

void ImageOptionsTest::the_dialog_refuses_a_transparent_jpeg_data() {
    QTest::addColumn<QString>("background");
    QTest::addColumn<QString>("format");
    QTest::addColumn<bool>("ok");

    // Only transparent together with jpeg is refused. Auto or opaque with jpeg, and transparent
    // with png or webp, pass.
    QTest::newRow("transparent JPEG") << "transparent"
                                      << "jpeg" << false;
    QTest::newRow("transparent WebP") << "transparent"
                                      << "webp" << true;
    QTest::newRow("transparent PNG") << "transparent"
                                     << "png" << true;
    QTest::newRow("opaque JPEG") << "opaque"
                                 << "jpeg" << true;
    QTest::newRow("auto JPEG") << "auto"
                               << "jpeg" << true;
}

void ImageOptionsTest::the_dialog_refuses_a_transparent_jpeg() {
    QFETCH(QString, background);
    QFETCH(QString, format);
    QFETCH(bool, ok);

    // Starts from the default options, which are valid, so OK is enabled before any choice is
    // made.
    ImageOptionsDialog dialog(nullptr, {}, 1, true);
    QSignalSpy chosen(&dialog, &ImageOptionsDialog::chosen);
    dialog.show();
    QVERIFY(dialog.ok_button->isEnabled());
    choose(dialog.background, qPrintable(background));
    choose(dialog.format, qPrintable(format));
    choose(dialog.quality, "medium");
    // A request count of 5 is chosen as well, and it comes out as the signal's second argument.
    dialog.requests->setCurrentIndex(dialog.requests->findData(5));

    QCOMPARE(dialog.ok_button->isEnabled(), ok);
    // An accepted pair leaves the note empty.
    QCOMPARE(dialog.note->text(), ok ? QString() : TRANSPARENT_JPEG_FAULT);
    // Enter presses the default button, which is OK: refused as a click would be.
    QTest::keyClick(&dialog, Qt::Key_Return);
    // chosen is emitted once on acceptance and never when the pair is refused.
    QCOMPARE(chosen.count(), ok ? 1 : 0);
    if (ok) {
        const auto output = chosen.front().at(0).value<ImageOutputOptions>();
        QVERIFY(output ==
                (ImageOutputOptions{background.toStdString(), format.toStdString(), "medium"}));
        QCOMPARE(chosen.front().at(1).toInt(), 5);
    } else {
        // Changing either half of the pair lets it through.
        choose(dialog.format, "png");
        QVERIFY(dialog.ok_button->isEnabled());
        QCOMPARE(dialog.note->text(), QString());
    }
}

void ImageOptionsTest::the_dialog_for_a_chat_model_keeps_the_options_out_of_reach() {
    // Even a saved pair the services refuse: it is not sent to this model, so it stops nothing.
    ImageOptionsDialog dialog(nullptr, {"transparent", "jpeg", "high"}, 2, false);
    QSignalSpy chosen(&dialog, &ImageOptionsDialog::chosen);
    dialog.show();
    // The three option boxes are disabled but still show the saved values. Only the request count
    // stays editable.
    for (QComboBox* box : {dialog.background, dialog.format, dialog.quality}) {
        QVERIFY(!box->isEnabled());
        QCOMPARE(box->toolTip(), CHAT_TEXT);
    }
    QCOMPARE(dialog.background->currentData().toString(), QStringLiteral("transparent"));
    QCOMPARE(dialog.format->currentData().toString(), QStringLiteral("jpeg"));
    QCOMPARE(dialog.note->text(), CHAT_TEXT);
    QVERIFY(dialog.requests->isEnabled());
    // OK stays enabled despite the refused pair, since that pair will not be sent.
    QVERIFY(dialog.ok_button->isEnabled());

    dialog.requests->setCurrentIndex(dialog.requests->findData(8));
    click(dialog.ok_button);
    QCOMPARE(chosen.count(), 1);
    // The saved options come back untouched, alongside the new count of 8.
    QVERIFY(chosen.front().at(0).value<ImageOutputOptions>() ==
            (ImageOutputOptions{"transparent", "jpeg", "high"}));
    QCOMPARE(chosen.front().at(1).toInt(), 8);
}

void ImageOptionsTest::cancel_changes_nothing() {
    // Only the model is saved, so the options start at the defaults.
    save_settings({{"ai_model", "SDXL"}});
    open_window();
    // The settings file's exact text before any dialog, used to prove that neither way of
    // dismissing writes it.
    const std::string before = orvanta::read_text(harness->settings_file());
    // The loop closes the dialog once with Escape and once with the Cancel button.
    for (const auto& dismiss : {Qt::Key_Escape, Qt::Key_unknown}) {
        ImageOptionsDialog* dialog = open_dialog();
        QVERIFY(dialog != nullptr);
        QVERIFY(dialog->isModal());
        choose(dialog->format, "webp");
        if (dismiss == Qt::Key_Escape) {
            QTest::keyClick(dialog, Qt::Key_Escape);
        } else {
            click(dialog->cancel_button);
        }
        // After closing, the dialog is no longer a child of the window, so the next open_dialog
        // finds a new one.
        QTRY_VERIFY(window->findChild<ImageOptionsDialog*>() == nullptr);
    }
    QCOMPARE(orvanta::read_text(harness->settings_file()), before);
    // With no prompts and default options, the quote line stays empty.
    QCOMPARE(quote_line(), QString());
}

void ImageOptionsTest::chosen_options_are_saved_shown_sent_and_reloaded() {
    save_settings({{"ai_provider", "OpenRouter"}, {"ai_model", "SDXL"}});
    open_window();
    QCOMPARE(options_button()->text(), QStringLiteral("Image options"));
    QVERIFY(options_button()->isEnabled());

    ImageOptionsDialog* dialog = open_dialog();
    QVERIFY(dialog != nullptr);
    // What is saved now: the defaults, and one request at a time.
    QCOMPARE(dialog->background->currentData().toString(), QStringLiteral("auto"));
    QCOMPARE(dialog->format->currentData().toString(), QStringLiteral("png"));
    QCOMPARE(dialog->quality->currentData().toString(), QStringLiteral("auto"));
    // With no parallel_requests saved, the dialog shows one request at a time.
    QCOMPARE(dialog->requests->currentData().toInt(), 1);
    QVERIFY(dialog->background->isEnabled());
    choose(dialog->background, "transparent");
    choose(dialog->format, "webp");
    choose(dialog->quality, "high");
    dialog->requests->setCurrentIndex(dialog->requests->findData(3));
    click(dialog->ok_button);
    QTRY_VERIFY(window->findChild<ImageOptionsDialog*>() == nullptr);

    // OK writes both the image_output object and parallel_requests to the settings file.
    const Json saved = saved_settings();
    QVERIFY(saved["image_output"] ==
            Json({{"background", "transparent"}, {"format", "webp"}, {"quality", "high"}}));
    QCOMPARE(saved["parallel_requests"].get<int>(), 3);
    QVERIFY(options_button()->toolTip().contains(
        QStringLiteral("Background transparent, WebP, quality high.")));
    QVERIFY(options_button()->toolTip().endsWith(QStringLiteral("3 requests at a time.")));
    // Shown beside the quote, with prompts and without.
    QCOMPARE(quote_line(), QStringLiteral("Background transparent, WebP, quality high"));
    // Two prompts separated by a blank line. The line now starts with their quote and ends with
    // the summary.
    window->prompt_input->set_prompts_text(QStringLiteral("A fox\n\nA whale"));
    QVERIFY2(quote_line().endsWith(QStringLiteral(" \u00B7 Background transparent, WebP, quality "
                                                  "high")),
             qPrintable(quote_line()));

    // Each prompt's call carries the chosen options.
    run_batch(QStringLiteral("A fox\n\nA whale"));
    const auto calls = harness->service->calls();
    QCOMPARE(calls.size(), std::size_t{2});
    for (const AdapterCall& call : calls) {
        QVERIFY(call.output == (ImageOutputOptions{"transparent", "webp", "high"}));
    }

    // A new window reads them back.
    delete window;
    // The next window reads the settings afresh from the same file.
    window = nullptr;
    open_window();
    QVERIFY(options_button()->toolTip().endsWith(QStringLiteral("3 requests at a time.")));
    dialog = open_dialog();
    QVERIFY(dialog != nullptr);
    QCOMPARE(dialog->background->currentData().toString(), QStringLiteral("transparent"));
    QCOMPARE(dialog->format->currentData().toString(), QStringLiteral("webp"));
    QCOMPARE(dialog->quality->currentData().toString(), QStringLiteral("high"));
    QCOMPARE(dialog->requests->currentData().toInt(), 3);
    click(dialog->cancel_button);
}

void ImageOptionsTest::a_chat_model_is_sent_the_defaults_and_the_button_says_so() {
    // No quality key is saved, so quality stays at its default and the line names only background
    // and format.
    save_settings({{"ai_provider", "OpenRouter"},
                   {"ai_model", "SDXL"},
                   {"image_output", {{"background", "opaque"}, {"format", "jpeg"}}}});
    open_window();
    QCOMPARE(options_button()->text(), QStringLiteral("Image options"));
    QCOMPARE(quote_line(), QStringLiteral("Background opaque, JPEG"));

    // FLUX Dev answers through chat: the options stay saved, but are neither shown nor sent.
    auto* models = window->settings_panel->ai_model->dropdown;
    const int flux = models->findData(QStringLiteral("FLUX Dev"));
    models->setCurrentIndex(flux);
    // setCurrentIndex does not emit activated, which Qt emits only for user choices. The test
    // emits it so the window reacts as if the model had been picked.
    Q_EMIT models->activated(flux);
    QCOMPARE(options_button()->text(), QStringLiteral("Image options (not used)"));
    QVERIFY2(options_button()->toolTip().startsWith(CHAT_TEXT),
             qPrintable(options_button()->toolTip()));
    // For a chat model the options are not shown, and with no prompts there is no quote either.
    QCOMPARE(quote_line(), QString());
    ImageOptionsDialog* dialog = open_dialog();
    QVERIFY(dialog != nullptr);
    // The saved value is still visible, but cannot be changed.
    QVERIFY(!dialog->format->isEnabled());
    QCOMPARE(dialog->format->currentData().toString(), QStringLiteral("jpeg"));
    click(dialog->cancel_button);

    run_batch(QStringLiteral("A fox"));
    QCOMPARE(harness->service->calls().size(), std::size_t{1});
    // The defaults are sent, while the settings file keeps the saved pair unchanged.
    QVERIFY(harness->service->calls().front().output.is_default());
    QVERIFY(saved_settings()["image_output"] ==
            Json({{"background", "opaque"}, {"format", "jpeg"}}));

    // Back on a model that takes them, they are used again.
    const int sdxl = models->findData(QStringLiteral("SDXL"));
    models->setCurrentIndex(sdxl);
    Q_EMIT models->activated(sdxl);
    QCOMPARE(options_button()->text(), QStringLiteral("Image options"));
}

void ImageOptionsTest::a_saved_transparent_jpeg_is_refused_at_the_click() {
    // Only a hand edit leaves this pair behind: the dialog never saves it.
    save_settings({{"ai_model", "SDXL"},
                   {"image_output", {{"background", "transparent"}, {"format", "jpeg"}}}});
    open_window();
    window->prompt_input->set_prompts_text(QStringLiteral("A fox"));
    window->settings_panel->api_key->set_api_key(QStringLiteral("sk-typed"));
    // The saved pair is checked when Create is clicked, before anything is sent.
    click(window->settings_panel->create_button->button);

    QCOMPARE(status(), TRANSPARENT_JPEG_FAULT);
    QVERIFY(!window->is_generating());
    // The button keeps its idle text because no batch started.
    QCOMPARE(window->settings_panel->create_button->button->text(), orvanta::ui::DEFAULT_TEXT);
    QVERIFY(harness->service->calls().empty());
    // No pack folder was made.
    QVERIFY(std::filesystem::is_empty(harness->home_path() / "Documents" / "Orvanta"));
    // The dialog shows the pair with its fault and will not take it as it is.
    ImageOptionsDialog* dialog = open_dialog();
    QVERIFY(dialog != nullptr);
    // The dialog opens on the saved pair, so OK is refused until one half changes.
    QVERIFY(!dialog->ok_button->isEnabled());
    QCOMPARE(dialog->note->text(), TRANSPARENT_JPEG_FAULT);
    click(dialog->cancel_button);
}

void ImageOptionsTest::retry_failed_sends_the_options_chosen_now() {
    save_settings({{"ai_model", "SDXL"}});
    std::atomic<bool> refusing{true};
    // Set before the window is built, so the window uses this script. It refuses prompt B while
    // the flag is true and writes a fake image for every other call.
    harness->service = std::make_shared<ScriptedService>([&refusing](const AdapterCall& call, int) {
        if (refusing && call.prompt == "B") {
            throw orvanta::ImageGenerationError("Refused for now.");
        }
        orvanta::test::write_fake_image(call);
    });
    open_window();
    // A succeeds and B fails, which brings up the retry button.
    run_batch(QStringLiteral("A\n\nB"));
    QPushButton* retry = window->settings_panel->folder_picker->retry_button;
    QTRY_VERIFY(retry->isVisible());
    // From here on B succeeds.
    refusing = false;

    ImageOptionsDialog* dialog = open_dialog();
    QVERIFY(dialog != nullptr);
    // Only format and quality change; the background stays auto.
    choose(dialog->format, "webp");
    choose(dialog->quality, "low");
    click(dialog->ok_button);
    click(retry);
    QTRY_VERIFY_WITH_TIMEOUT(!window->is_generating(), AFTER_HOLD_MS);

    const auto calls = harness->service->calls();
    // At least A, the refused B and the retried B. The ">=" allows for further attempts.
    QVERIFY(calls.size() >= 3);
    QCOMPARE(calls.back().prompt, std::string("B"));
    QVERIFY(calls.back().output == (ImageOutputOptions{"auto", "webp", "low"}));
    // The first call, made before the dialog was used, had the defaults.
    QVERIFY(calls.front().output.is_default());
}

void ImageOptionsTest::at_the_defaults_the_quote_line_is_the_quote_alone() {
    // Saved explicitly at the defaults, as after choosing something and going back.
    save_settings(
        {{"ai_model", "GPT Image"},
         {"image_output", {{"background", "auto"}, {"format", "png"}, {"quality", "auto"}}},
         {"parallel_requests", 1}});
    open_window();
    // Options saved at their defaults add nothing, and there are no prompts yet.
    QCOMPARE(quote_line(), QString());
    window->prompt_input->set_prompts_text(QStringLiteral("A fox\n\nA whale"));
    // The quote for the two prompts, with nothing appended because the options are at their
    // defaults.
    const orvanta::Quote quote = orvanta::make_quote({"OpenRouter", "GPT Image", "16:9", 2, 0}, {});
    QCOMPARE(quote_line(), text_of(orvanta::quote_text(quote)));
    QCOMPARE(options_button()->text(), QStringLiteral("Image options"));
}

void ImageOptionsTest::the_quote_prices_the_chosen_quality() {
    // OpenAI's token estimate depends on the quality; the line follows the dialog.
    save_settings({{"ai_provider", "OpenAI"}, {"ai_model", "GPT Image 2.6 Flare"}});
    open_window();
    window->prompt_input->set_prompts_text(QStringLiteral("A fox"));
    // Rebuilds the quote the window should show, from the input's character count and a given
    // quality, so only the quality varies between calls.
    const auto quote_at = [&](const std::string& quality) {
        return orvanta::make_quote(
            {"OpenAI", "GPT Image 2.6 Flare", "16:9", 1,
             static_cast<std::size_t>(window->prompt_input->content_characters()), quality},
            {});
    };
    QCOMPARE(quote_line(), text_of(orvanta::quote_text(quote_at("auto"))));

    ImageOptionsDialog* dialog = open_dialog();
    QVERIFY(dialog != nullptr);
    choose(dialog->quality, "high");
    click(dialog->ok_button);
    const orvanta::Quote high = quote_at("high");
    // High is priced above auto, which proves the quality enters the price.
    QVERIFY(high.total_usd() > quote_at("auto").total_usd());
    // After OK the line is repriced at high, and the summary adds only "Quality high", the one
    // field off its default.
    QCOMPARE(quote_line(),
             text_of(orvanta::quote_text(high)) + QStringLiteral(" \u00B7 Quality high"));
}

// Creates the application object and runs each private slot. The .moc include below is needed
// because the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(ImageOptionsTest)
#include "test_image_options.moc"
