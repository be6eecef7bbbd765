// The generation controller through the real window: start-up from saved settings, the
// checks before a batch, the status line and button through whole batches run by scripted
// services, saves as choices are made, and edits while a batch runs.

#include <stdexcept>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "core/catalogue/ai_providers.h"
#include "core/providers/exceptions.h"
#include "core/settings/settings.h"
#include "core/text/json_text.h"
#include "core/text/text_encoding.h"
#include "ui/components/ai_model.h"
#include "ui/components/ai_provider.h"
#include "ui/components/api_key.h"
#include "ui/components/aspect_ratio.h"
#include "ui/components/create_button.h"
#include "ui/components/folder_picker.h"
#include "ui/components/project_name.h"
#include "ui/components/prompt_input.h"
#include "ui/components/settings_panel.h"
#include "ui/components/style.h"
#include "ui/main_window.h"
#include "ui/style_sheets.h"
#include "window_fixture.h"

using orvanta::Json;
using orvanta::test::AdapterCall;
using orvanta::test::Gate;
using orvanta::test::ScriptedService;
using orvanta::test::StatusRecorder;
using orvanta::test::WindowHarness;
using orvanta::ui::MainWindow;

namespace {

// Longer than the completion hold, so a QTRY wait outlasts it.
constexpr int AFTER_HOLD_MS = MainWindow::COMPLETION_HOLD_MS + 3000;

// JSON values compare as values; a failure shows both as text.
#define JSON_EQ(actual, expected)                                                     \
    do {                                                                              \
        const Json actual_value = (actual);                                           \
        const Json expected_value = (expected);                                       \
        QVERIFY2(actual_value == expected_value,                                      \
                 qPrintable(QString::fromStdString(actual_value.dump() +              \
                                                   " != " + expected_value.dump()))); \
    } while (false)

// Parses the settings file the window writes, to check exactly what was saved.
Json read_settings(const WindowHarness& harness) {
    return orvanta::loads_json(orvanta::read_text(harness.settings_file()));
}

// What a user's pick from the list does: the entry shown and the pick reported.
void pick(QComboBox* dropdown, const QString& entry) {
    // findText needs an exact match and returns -1 otherwise; the failure message names the
    // missing entry.
    const int index = dropdown->findText(entry);
    QVERIFY2(index >= 0, qPrintable(entry));
    dropdown->setCurrentIndex(index);
    // setCurrentIndex alone does not emit activated, which Qt emits only for a user's choice, so
    // the signal is emitted by hand to act like a real pick.
    Q_EMIT dropdown->activated(index);
}

// Drops everything recorded before the first occurrence of the given status, such as the automatic
// statuses shown before the click; if it never appears the result is empty and any comparison
// against it fails.
QStringList statuses_after(const QStringList& all, const QString& first) {
    const int from = all.indexOf(first);
    return from < 0 ? QStringList{} : all.mid(from);
}

}  // namespace

class ControllerTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void initTestCase() { orvanta::ui::install_font_substitutes(); }
    void init();
    void cleanup();

    void first_start_shows_defaults_without_saving_them();
    void start_up_loads_saved_choices_into_the_controls();
    void checks_before_a_batch_data();
    void checks_before_a_batch();
    void full_success_shows_each_step_then_returns_to_idle();
    void a_failing_first_image_is_summarised_and_the_second_saved();
    void rejected_key_returns_to_idle_at_once();
    void nothing_saved_still_completes_and_points_at_the_pack();
    void a_failure_that_ends_the_batch_is_shown_and_the_window_idles();
    void stored_key_wins_over_typed_text();
    void key_rejected_after_a_saved_image_keeps_the_pack();
    void clear_all_disables_the_button_and_keeps_the_status();
    void auto_status_follows_prompts_and_key_field_data();
    void auto_status_follows_prompts_and_key_field();
    void choices_are_saved_as_they_are_made();
    void provider_change_resets_and_saves_the_model();
    void api_key_save_reports_where_the_key_went();
    void edits_during_a_batch_are_kept_for_the_next_one();
    void settings_write_failure_is_reported_and_the_window_goes_on();
    void closing_during_a_batch_drops_the_workers_later_news();
    void deleting_a_shown_window_keeps_the_focused_fields_text();
    void stored_key_is_read_after_the_first_paint();
    void a_key_typed_before_the_stored_one_arrives_is_kept();

  private:
    MainWindow* open_window();
    void fill(const QString& prompts, const QString& key = QStringLiteral("sk-typed"));
    void click_create();
    QString button_text() const;

    std::unique_ptr<WindowHarness> harness;
    MainWindow* window = nullptr;
    std::unique_ptr<StatusRecorder> recorder;
};

void ControllerTest::init() {
    // A fresh harness per test, with its own temporary home, credential store and scripted
    // service.
    harness = std::make_unique<WindowHarness>();
    QVERIFY(harness->home.isValid());
}

void ControllerTest::cleanup() {
    // The recorder is dropped before the window it observes is deleted, and the harness last,
    // since the window uses its services.
    recorder.reset();
    delete window;
    window = nullptr;
    harness.reset();
}

MainWindow* ControllerTest::open_window() {
    // The window is built from the harness's services, so the tests see its settings file,
    // dialogs, opener and service calls.
    window = new MainWindow(harness->services());
    recorder = std::make_unique<StatusRecorder>(window->settings_panel->create_button);
    window->show();
    return window;
}

void ControllerTest::fill(const QString& prompts, const QString& key) {
    // Prompts first, then the key; the key defaults to "sk-typed" when a test gives none.
    window->prompt_input->set_prompts_text(prompts);
    window->settings_panel->api_key->set_api_key(key);
}

void ControllerTest::click_create() {
    auto* button = window->settings_panel->create_button->button;
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
}

QString ControllerTest::button_text() const {
    return window->settings_panel->create_button->button->text();
}

void ControllerTest::first_start_shows_defaults_without_saving_them() {
    open_window();
    auto* panel = window->settings_panel;
    // The default output folder lies under the home's Documents folder; it is created on start but
    // not written to the settings file.
    const QString default_folder =
        QString::fromStdString((harness->home_path() / "Documents" / "Orvanta").string());
    QCOMPARE(panel->folder_picker->get_folder(), default_folder);
    QVERIFY(QDir(default_folder).exists());
    QVERIFY(!std::filesystem::exists(harness->settings_file()));
    QCOMPARE(panel->ai_provider->get_selected(), QStringLiteral("OpenRouter"));
    QCOMPARE(panel->ai_model->get_selected(), QStringLiteral("FLUX Dev"));
    QCOMPARE(panel->create_button->status_label->text(), QStringLiteral("Waiting for API key"));
    QVERIFY(!panel->create_button->is_enabled());
}

void ControllerTest::start_up_loads_saved_choices_into_the_controls() {
    const auto folder = harness->home_path() / "packs";
    std::filesystem::create_directories(folder);
    // The settings directory must exist before the test can write a file into it.
    std::filesystem::create_directories(harness->settings_file().parent_path());
    Json saved = Json::object();
    saved["output_folder"] = folder.string();
    saved["project_name"] = "Autumn";
    saved["ai_provider"] = "OpenAI";
    // The provider's last model, so a loaded value cannot be mistaken for the default.
    const std::string model = orvanta::get_models_for_provider("OpenAI").back();
    saved["ai_model"] = model;
    orvanta::write_text(harness->settings_file(), orvanta::dumps_json(saved, 2));
    harness->credentials->key = "sk-stored";

    open_window();
    // The stored key arrives after the window is shown, not during construction, so the test waits
    // for it.
    QTRY_VERIFY(window->is_stored_key_loaded());
    auto* panel = window->settings_panel;
    QCOMPARE(panel->folder_picker->get_folder(), QString::fromStdString(folder.string()));
    QCOMPARE(panel->project_name->get_project_name(), QStringLiteral("Autumn"));
    QCOMPARE(panel->ai_provider->get_selected(), QStringLiteral("OpenAI"));
    QCOMPARE(panel->ai_model->get_selected(), QString::fromStdString(model));
    QCOMPARE(panel->api_key->get_api_key(), QStringLiteral("sk-stored"));
    // A key but no prompts yet.
    QCOMPARE(panel->create_button->status_label->text(), QStringLiteral("Ready"));
    // Loading saved nothing back.
    JSON_EQ(read_settings(*harness), saved);
}

void ControllerTest::checks_before_a_batch_data() {
    QTest::addColumn<QString>("prompts");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("folder_exists");
    QTest::addColumn<QString>("message");

    // A prompt-less batch is refused first; the last row fails every check and still gets the
    // prompt message, so prompts are checked before the key and the folder.
    QTest::newRow("no prompt") << QString() << QStringLiteral("sk-1") << true
                               << QStringLiteral("Please paste at least one prompt");
    // Lines holding only whitespace count as no prompt.
    QTest::newRow("only blank lines") << QStringLiteral("\n \n\t\n") << QStringLiteral("sk-1")
                                      << true << QStringLiteral("Please paste at least one prompt");
    QTest::newRow("no key anywhere")
        << QStringLiteral("A fox") << QStringLiteral("   ") << true
        << QStringLiteral("Missing API key. Please save your API key first.");
    QTest::newRow("folder deleted after choosing")
        << QStringLiteral("A fox") << QStringLiteral("sk-1") << false
        << QStringLiteral("Please select an output folder");
    QTest::newRow("prompt checked before key")
        << QString() << QString() << false << QStringLiteral("Please paste at least one prompt");
}

void ControllerTest::checks_before_a_batch() {
    QFETCH(QString, prompts);
    QFETCH(QString, key);
    QFETCH(bool, folder_exists);
    QFETCH(QString, message);

    open_window();
    const auto folder = harness->home_path() / "out";
    std::filesystem::create_directories(folder);
    window->settings_panel->folder_picker->set_folder(QString::fromStdString(folder.string()));
    if (!folder_exists) {
        // Removed after it was chosen, so the picker holds a path that no longer exists.
        std::filesystem::remove_all(folder);
    }
    fill(prompts, key);
    // The button is disabled when a check would fail; the click handler must hold on its own.
    window->settings_panel->create_button->set_enabled(true);
    click_create();

    QCOMPARE(window->settings_panel->create_button->status_label->text(), message);
    QVERIFY(!window->is_generating());
    QCOMPARE(button_text(), orvanta::ui::DEFAULT_TEXT);
    QVERIFY(harness->service->calls().empty());
}

void ControllerTest::full_success_shows_each_step_then_returns_to_idle() {
    open_window();
    fill(QStringLiteral("A red fox\n\nA blue whale"));
    // With prompts and a key the automatic status is "Ready to generate" before any click.
    QCOMPARE(window->settings_panel->create_button->status_label->text(),
             QStringLiteral("Ready to generate"));
    click_create();
    QVERIFY(window->is_generating());
    QCOMPARE(button_text(), orvanta::ui::GENERATING_TEXT);

    QTRY_COMPARE(button_text(), orvanta::ui::COMPLETED_TEXT);
    // Two prompts give two rounds of generating, downloading and saving, then a final "Saving
    // files...", "Completed." and the success message; statuses_after drops the automatic statuses
    // shown before the batch.
    QCOMPARE(statuses_after(recorder->messages, QStringLiteral("Preparing...")),
             (QStringList{"Preparing...", "Preparing...", "Connecting to provider...",
                          "Generating images...", "Downloading...", "Saving files...",
                          "Generating images...", "Downloading...", "Saving files...",
                          "Saving files...", "Completed.", "Image Pack created successfully!"}));
    // During the completion hold the window still counts as generating and the button stays
    // disabled.
    QVERIFY(window->is_generating());
    QVERIFY(!window->settings_panel->create_button->is_enabled());
    QTRY_COMPARE(window->settings_panel->create_button->progress_value(), 1.0);

    // The completed look holds, then the window is idle again with the automatic status.
    QTRY_VERIFY_WITH_TIMEOUT(!window->is_generating(), AFTER_HOLD_MS);
    QCOMPARE(button_text(), orvanta::ui::DEFAULT_TEXT);
    QCOMPARE(window->settings_panel->create_button->status_label->text(),
             QStringLiteral("Ready to generate"));
    QVERIFY(window->settings_panel->create_button->is_enabled());
    QCOMPARE(window->settings_panel->create_button->progress_value(), 0.0);

    const auto calls = harness->service->calls();
    QCOMPARE(calls.size(), size_t(2));
    QCOMPARE(calls[0].prompt, std::string("A red fox"));
    QCOMPARE(calls[0].api_key, std::string("sk-typed"));
    // Each image is written into the pack folder, which also gets the metadata and the prompt
    // list.
    const auto pack = calls[0].output_path.parent_path();
    QVERIFY(std::filesystem::exists(pack / "metadata.json"));
    QVERIFY(std::filesystem::exists(pack / "prompts.txt"));
    QVERIFY(window->settings_panel->folder_picker->open_button->isEnabled());
}

void ControllerTest::a_failing_first_image_is_summarised_and_the_second_saved() {
    // Every call for "First" fails and every other call saves a fake image.
    harness->service = std::make_shared<ScriptedService>([](const AdapterCall& call, int) {
        if (call.prompt == "First") {
            throw orvanta::ImageGenerationError("Image generation failed: server busy");
        }
        orvanta::test::write_fake_image(call);
    });
    open_window();
    fill(QStringLiteral("First\n\nSecond"));
    click_create();
    QTRY_COMPARE(button_text(), orvanta::ui::COMPLETED_TEXT);

    // The failure summary names the prompt number, the variation and the message, then an em dash
    // and the prompt in quotes.
    const QString summary = QStringLiteral(
        "Prompt 1 failed (variation 1): Image generation "
        "failed: server busy \u2014 \"First\"");
    const QStringList seen = statuses_after(recorder->messages, QStringLiteral("Preparing..."));
    QCOMPARE(seen.mid(0, 5),
             (QStringList{"Preparing...", "Preparing...", "Connecting to provider...",
                          "Generating images...", "Downloading..."}));
    // Five downloads: four attempts at the first prompt, the last of them numbered 4/4 below, plus
    // one for the second prompt; this matches the five service calls.
    QCOMPARE(seen.count(QStringLiteral("Downloading...")), 5);
    QVERIFY(seen.contains(QStringLiteral("Retrying image 1/2 in 2s (attempt 4/4)...")));
    QVERIFY(seen.contains(
        QStringLiteral("Prompt 1 failed after retries: Image generation failed: server busy")));
    // The summary is shown twice after the last save, where a full success shows "Completed." and
    // the success message.
    QCOMPARE(seen.mid(seen.size() - 3), (QStringList{"Saving files...", summary, summary}));
    QCOMPARE(harness->service->calls().size(), size_t(5));
    QTRY_VERIFY_WITH_TIMEOUT(!window->is_generating(), AFTER_HOLD_MS);
    QCOMPARE(window->settings_panel->create_button->status_label->text(),
             QStringLiteral("Ready to generate"));
}

void ControllerTest::rejected_key_returns_to_idle_at_once() {
    // Every call is rejected for its key.
    harness->service = std::make_shared<ScriptedService>([](const AdapterCall&, int) {
        throw orvanta::InvalidApiKeyError("Authentication failed: key revoked");
    });
    open_window();
    fill(QStringLiteral("A fox\n\nA whale"));
    click_create();
    QTRY_VERIFY(!window->is_generating());

    const QString invalid = QString::fromUtf8("❌ Invalid API Key");
    // The batch stops after the first call's download step: the second prompt is never tried, and
    // the invalid-key message appears twice.
    QCOMPARE(statuses_after(recorder->messages, QStringLiteral("Preparing...")),
             (QStringList{"Preparing...", "Preparing...", "Connecting to provider...",
                          "Generating images...", "Downloading...", invalid, invalid}));
    QCOMPARE(button_text(), orvanta::ui::DEFAULT_TEXT);
    QVERIFY(window->settings_panel->create_button->is_enabled());
    QCOMPARE(window->settings_panel->create_button->progress_value(), 0.0);
    // The message stays: no automatic status replaces it.
    QCOMPARE(window->settings_panel->create_button->status_label->text(), invalid);
    // Nothing was saved, so no pack is offered.
    QVERIFY(!window->settings_panel->folder_picker->open_button->isEnabled());
}

void ControllerTest::nothing_saved_still_completes_and_points_at_the_pack() {
    // Every call fails with a network error, for the single prompt.
    harness->service = std::make_shared<ScriptedService>(
        [](const AdapterCall&, int) { throw orvanta::NetworkError("Cannot reach the service."); });
    open_window();
    fill(QStringLiteral("Only one"));
    click_create();
    QTRY_COMPARE(button_text(), orvanta::ui::COMPLETED_TEXT);
    QTRY_COMPARE(window->settings_panel->create_button->progress_value(), 1.0);
    const QString shown = window->settings_panel->create_button->status_label->text();
    // When no image was saved the summary is prefixed with "No images were generated.", yet the
    // batch still ends as completed.
    QCOMPARE(shown, QStringLiteral("No images were generated. Prompt 1 failed (variation 1): "
                                   "Cannot reach the service. \u2014 \"Only one\""));
    const auto pack = harness->service->calls().front().output_path.parent_path();
    QVERIFY(std::filesystem::exists(pack / "prompts.txt"));
    // The pack folder exists with its prompt list but without metadata, since nothing was saved.
    QVERIFY(!std::filesystem::exists(pack / "metadata.json"));
    QVERIFY(window->settings_panel->folder_picker->open_button->isEnabled());
    QTest::mouseClick(window->settings_panel->folder_picker->open_button, Qt::LeftButton);
    // The fake opener records each path it was asked to open; here it is the pack folder.
    QCOMPARE(harness->opener->opened, QStringList{QString::fromStdString(pack.string())});
    QTRY_VERIFY_WITH_TIMEOUT(!window->is_generating(), AFTER_HOLD_MS);
}

void ControllerTest::a_failure_that_ends_the_batch_is_shown_and_the_window_idles() {
    // Each case needs its own harness and window, so the cases run in a loop rather than as data
    // rows.
    const struct {
        const char* name;
        std::function<void()> fail;
        QString shown;
    } cases[] = {
        {"no adapter for the service",
         [] { throw orvanta::ProviderNotImplementedError("OpenRouter is not available."); },
         QStringLiteral("OpenRouter is not available.")},
        {"failure of no known kind", [] { throw std::logic_error("state machine broke"); },
         QStringLiteral("Unknown error. state machine broke")},
        {"message with a NUL kept whole",
         [] { throw orvanta::ProviderNotImplementedError(std::string("a\0b", 3)); },
         QString::fromStdString(std::string("a\0b", 3))},
    };
    for (const auto& c : cases) {
        // A new harness and window for each case; the previous window is deleted before the next
        // one opens.
        harness = std::make_unique<WindowHarness>();
        harness->service =
            std::make_shared<ScriptedService>([fail = c.fail](const AdapterCall&, int) { fail(); });
        recorder.reset();
        delete window;
        open_window();
        fill(QStringLiteral("A fox"));
        click_create();
        QTRY_VERIFY2(!window->is_generating(), c.name);
        // QVERIFY2 rather than QCOMPARE so a failure names the case.
        QVERIFY2(window->settings_panel->create_button->status_label->text() == c.shown, c.name);
        QCOMPARE(button_text(), orvanta::ui::DEFAULT_TEXT);
        QCOMPARE(window->settings_panel->create_button->progress_value(), 0.0);
    }
}

void ControllerTest::key_rejected_after_a_saved_image_keeps_the_pack() {
    // The call index starts at 0: the first call saves an image and every later call is rejected
    // for its key.
    harness->service = std::make_shared<ScriptedService>([](const AdapterCall& call, int index) {
        if (index > 0) {
            throw orvanta::InvalidApiKeyError("revoked");
        }
        orvanta::test::write_fake_image(call);
    });
    open_window();
    fill(QStringLiteral("A fox\n\nA whale\n\nA crow"));
    click_create();
    QTRY_VERIFY(!window->is_generating());
    QCOMPARE(window->settings_panel->create_button->status_label->text(),
             QString::fromUtf8("❌ Invalid API Key"));
    const auto pack = harness->service->calls().front().output_path.parent_path();
    // The image saved before the rejection stays on disk, though the window offers no pack to
    // open.
    QVERIFY(std::filesystem::exists(pack / "image_001.png"));
    QVERIFY(!window->settings_panel->folder_picker->open_button->isEnabled());
    QCOMPARE(window->settings_panel->create_button->progress_value(), 0.0);
    // Two calls for three prompts: the rejection at the second call ends the batch.
    QCOMPARE(harness->service->calls().size(), size_t(2));
}

void ControllerTest::clear_all_disables_the_button_and_keeps_the_status() {
    open_window();
    fill(QStringLiteral("A fox\n\nA whale"));
    // A status set by hand, to see whether clearing the prompts replaces it.
    window->settings_panel->set_status(QStringLiteral("Output folder selected"));
    QVERIFY(window->settings_panel->create_button->is_enabled());
    QTest::mouseClick(window->prompt_input->clear_button, Qt::LeftButton);
    // With no prompts left the button is disabled, while the counter drops to zero and the
    // hand-set status stays.
    QVERIFY(!window->settings_panel->create_button->is_enabled());
    QVERIFY(window->prompt_input->counter_label->text().startsWith(QStringLiteral("0")));
    QCOMPARE(window->settings_panel->create_button->status_label->text(),
             QStringLiteral("Output folder selected"));
}

void ControllerTest::stored_key_wins_over_typed_text() {
    harness->credentials->key = "sk-stored";
    open_window();
    // The typed key differs from the stored one so the call shows which key was used.
    fill(QStringLiteral("A fox"), QStringLiteral("sk-typed-not-saved"));
    click_create();
    QTRY_COMPARE(button_text(), orvanta::ui::COMPLETED_TEXT);
    QCOMPARE(harness->service->calls().front().api_key, std::string("sk-stored"));
    QTRY_VERIFY_WITH_TIMEOUT(!window->is_generating(), AFTER_HOLD_MS);

    // With the field emptied the button is disabled, although a key is stored.
    window->settings_panel->api_key->set_api_key(QString());
    QVERIFY(!window->settings_panel->create_button->is_enabled());
}

void ControllerTest::auto_status_follows_prompts_and_key_field_data() {
    QTest::addColumn<QString>("prompts");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("enabled");

    QTest::newRow("prompts and key") << QStringLiteral("a\n\nb") << QStringLiteral("k")
                                     << QStringLiteral("Ready to generate") << true;
    QTest::newRow("one prompt, no key")
        << QStringLiteral("a") << QString() << QStringLiteral("1 prompt detected") << false;
    // Prompts are counted between blank lines, so runs of one or two blank lines both separate:
    // three prompts here.
    QTest::newRow("three prompts, no key") << QStringLiteral("a\n\nb\n\n\nc") << QString()
                                           << QStringLiteral("3 prompts detected") << false;
    QTest::newRow("nothing") << QString() << QString() << QStringLiteral("Waiting for API key")
                             << false;
    // A key with no prompts reads "Ready" but leaves the button disabled.
    QTest::newRow("key only") << QString() << QStringLiteral("k") << QStringLiteral("Ready")
                              << false;
}

void ControllerTest::auto_status_follows_prompts_and_key_field() {
    QFETCH(QString, prompts);
    QFETCH(QString, key);
    QFETCH(QString, status);
    QFETCH(bool, enabled);

    open_window();
    // The key is set before the prompts; the status reflects both once the second is set.
    window->settings_panel->api_key->set_api_key(key);
    window->prompt_input->set_prompts_text(prompts);
    QCOMPARE(window->settings_panel->create_button->status_label->text(), status);
    QCOMPARE(window->settings_panel->create_button->is_enabled(), enabled);
}

void ControllerTest::choices_are_saved_as_they_are_made() {
    open_window();
    auto* panel = window->settings_panel;

    // The project name once typing pauses.
    QSignalSpy name_saved(window, &MainWindow::project_name_saved);
    QTest::keyClicks(panel->project_name->entry, QStringLiteral("  Summer  "));
    // The save waits for typing to pause, so the count is polled; the ten key presses lead to one
    // save of the trimmed name.
    QTRY_COMPARE(name_saved.count(), 1);
    JSON_EQ(read_settings(*harness)["project_name"], Json("Summer"));

    const auto folder = harness->home_path() / "chosen";
    std::filesystem::create_directories(folder);
    // The fake dialog returns this folder when the browse button asks for one.
    harness->dialogs->folder_answer = QString::fromStdString(folder.string());
    QTest::mouseClick(panel->folder_picker->browse_button, Qt::LeftButton);
    // The chosen folder is saved as soon as it is picked.
    JSON_EQ(read_settings(*harness)["output_folder"], Json(folder.string()));
    QCOMPARE(panel->create_button->status_label->text(), QStringLiteral("Output folder selected"));

    // Style, size and variations are never saved.
    const Json before = read_settings(*harness);
    pick(panel->style->dropdown, panel->style->dropdown->itemText(2));
    QTest::mouseClick(panel->aspect_ratio->button_for(QStringLiteral("1:1")), Qt::LeftButton);
    JSON_EQ(read_settings(*harness), before);
}

void ControllerTest::provider_change_resets_and_saves_the_model() {
    open_window();
    auto* panel = window->settings_panel;
    // The provider's last model, so that the reset to the first model below is visible.
    pick(panel->ai_model->dropdown,
         panel->ai_model->dropdown->itemText(panel->ai_model->dropdown->count() - 1));
    const QString picked = panel->ai_model->get_selected();
    JSON_EQ(read_settings(*harness)["ai_model"], Json(picked.toStdString()));

    // Changing the provider saves it and resets the saved model to the new provider's first one.
    pick(panel->ai_provider->dropdown, QStringLiteral("OpenAI"));
    const Json saved = read_settings(*harness);
    JSON_EQ(saved["ai_provider"], Json("OpenAI"));
    const auto models = orvanta::get_models_for_provider("OpenAI");
    JSON_EQ(saved["ai_model"], Json(models.front()));
    QCOMPARE(panel->ai_model->get_selected(), QString::fromStdString(models.front()));
    // The model list is refilled with exactly the new provider's models.
    QCOMPARE(panel->ai_model->dropdown->count(), int(models.size()));
}

void ControllerTest::api_key_save_reports_where_the_key_went() {
    open_window();
    auto* key_section = window->settings_panel->api_key;

    key_section->entry->setText(QStringLiteral("  sk-new  "));
    QTest::mouseClick(key_section->save_button, Qt::LeftButton);
    // The key is stored trimmed.
    QCOMPARE(harness->credentials->key, std::optional<std::string>("sk-new"));
    QCOMPARE(window->settings_panel->create_button->status_label->text(),
             QStringLiteral("API key saved successfully"));

    // An empty field keeps the stored key.
    key_section->entry->setText(QString());
    QTest::mouseClick(key_section->save_button, Qt::LeftButton);
    // Saving an empty field leaves the stored key as it was, while the status goes back to
    // waiting, since the field is empty.
    QCOMPARE(harness->credentials->key, std::optional<std::string>("sk-new"));
    QCOMPARE(window->settings_panel->create_button->status_label->text(),
             QStringLiteral("Waiting for API key"));

    // Without a credential store the key is kept for the session, and the user is told.
    harness->credentials->available = false;
    key_section->entry->setText(QStringLiteral("sk-session"));
    QTest::mouseClick(key_section->save_button, Qt::LeftButton);
    const QString shown = window->settings_panel->create_button->status_label->text();
    QVERIFY2(shown.contains(QStringLiteral("error"), Qt::CaseInsensitive), qPrintable(shown));
    // The key is still used for this session, and the status shown mentions an error.
    QCOMPARE(window->settings->load_api_key(), std::string("sk-session"));
    // The session key is never written into the settings file.
    QVERIFY(!std::filesystem::exists(harness->settings_file()) ||
            orvanta::read_text(harness->settings_file()).find("sk-session") == std::string::npos);
}

void ControllerTest::edits_during_a_batch_are_kept_for_the_next_one() {
    // The gate holds the worker inside its service call until the test opens it.
    auto gate = std::make_shared<Gate>();
    harness->service = std::make_shared<ScriptedService>([gate](const AdapterCall& call, int) {
        gate->wait();
        orvanta::test::write_fake_image(call);
    });
    open_window();
    auto* panel = window->settings_panel;
    fill(QStringLiteral("A fox"));
    click_create();
    // Waits until the worker is blocked inside its first call, so the batch is certainly running.
    QTRY_COMPARE(gate->waiting(), 1);

    // Typing updates the counter and the automatic status; the button stays disabled.
    window->prompt_input->set_prompts_text(QStringLiteral("A fox\n\nA whale"));
    QCOMPARE(panel->create_button->status_label->text(), QStringLiteral("Ready to generate"));
    QVERIFY(!panel->create_button->is_enabled());
    QVERIFY(window->prompt_input->counter_label->text().startsWith(QStringLiteral("2")));

    // A second click is ignored.
    click_create();
    // A new service is saved at once, and the running batch keeps its own.
    pick(panel->ai_provider->dropdown, QStringLiteral("OpenAI"));
    JSON_EQ(read_settings(*harness)["ai_provider"], Json("OpenAI"));

    gate->open();
    QTRY_COMPARE(button_text(), orvanta::ui::COMPLETED_TEXT);
    QCOMPARE(harness->service->calls().size(), size_t(1));
    // The running batch keeps the model it started with, the default for the first provider,
    // although another provider has since been saved.
    QCOMPARE(harness->service->calls().front().model, std::string("FLUX Dev"));
    QTRY_VERIFY_WITH_TIMEOUT(!window->is_generating(), AFTER_HOLD_MS);
}

void ControllerTest::settings_write_failure_is_reported_and_the_window_goes_on() {
    open_window();
    // A folder where the settings file should be makes every save fail.
    std::filesystem::create_directories(harness->settings_file());
    // Typing a name leads to a save that fails, and the failure is reported in the status line.
    QTest::keyClicks(window->settings_panel->project_name->entry, QStringLiteral("X"));
    QTRY_VERIFY(window->settings_panel->create_button->status_label->text().startsWith(
        QStringLiteral("Settings error")));
    // Still working: other controls react.
    fill(QStringLiteral("A fox"));
    QCOMPARE(window->settings_panel->create_button->status_label->text(),
             QStringLiteral("Ready to generate"));
}

void ControllerTest::closing_during_a_batch_drops_the_workers_later_news() {
    auto gate = std::make_shared<Gate>();
    harness->service = std::make_shared<ScriptedService>([gate](const AdapterCall& call, int) {
        gate->wait();
        orvanta::test::write_fake_image(call);
    });
    open_window();
    fill(QStringLiteral("A fox\n\nA whale"));
    click_create();
    QTRY_COMPARE(gate->waiting(), 1);

    // QPointer clears itself when the window is destroyed; the test expects close to destroy the
    // window.
    QPointer<MainWindow> alive(window);
    recorder.reset();
    window->close();
    window = nullptr;
    QTRY_VERIFY(alive.isNull());
    // The placement was saved on the way out.
    QVERIFY(read_settings(*harness).contains("window_geometry"));

    // The worker finishes the batch; its news reaches no window.
    gate->open();
    // The registry expires only once every other share of it, the worker's included, is gone, so
    // its expiry shows the worker has finished.
    std::weak_ptr<const orvanta::ProviderRegistry> registry = harness->providers;
    harness->providers.reset();
    QTRY_VERIFY(registry.expired());
    // Lets any news the worker queued be delivered; with no window left it has nowhere to go.
    QCoreApplication::processEvents();
    const auto calls = harness->service->calls();
    // The worker still made both calls and wrote the pack's metadata after the window was gone.
    QCOMPARE(calls.size(), size_t(2));
    QVERIFY(std::filesystem::exists(calls[0].output_path.parent_path() / "metadata.json"));
}

void ControllerTest::deleting_a_shown_window_keeps_the_focused_fields_text() {
    open_window();
    // Focus only takes hold in an active window.
    QApplication::setActiveWindow(window);
    QVERIFY(QTest::qWaitForWindowActive(window));
    auto* entry = window->settings_panel->project_name->entry;
    entry->setFocus();
    QTRY_VERIFY(entry->hasFocus());
    // Set without a key, so only losing the focus reports it.
    entry->setText(QStringLiteral("Autumn"));
    // Nothing has been saved yet.
    QVERIFY(!std::filesystem::exists(harness->settings_file()));

    recorder.reset();
    // Deleting the shown window saves the focused field's text.
    delete window;
    window = nullptr;
    JSON_EQ(read_settings(*harness)["project_name"], Json("Autumn"));
}

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
  public:
    int paints = 0;
    // Only counts paints and never stops an event.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++paints;
        }
        return false;
    }
};

void ControllerTest::stored_key_is_read_after_the_first_paint() {
    harness->credentials->key = "sk-stored";
    PaintCounter counter;
    int paints_when_read = -1;
    // Records how many paints the window had received when the store was read.
    harness->credentials->on_read = [&] { paints_when_read = counter.paints; };
    window = new MainWindow(harness->services());
    // The filter is installed before the show so the first paint is counted.
    window->installEventFilter(&counter);
    recorder = std::make_unique<StatusRecorder>(window->settings_panel->create_button);
    QSignalSpy loaded(window, &MainWindow::stored_key_loaded);
    window->show();
    // Showing the window does not read the store right away.
    QCOMPARE(paints_when_read, -1);

    QTRY_COMPARE(loaded.count(), 1);
    // The store was read only after the window had painted at least once.
    QVERIFY2(paints_when_read >= 1, "the keyring was asked before the window painted");
    QCOMPARE(window->settings_panel->api_key->get_api_key(), QStringLiteral("sk-stored"));
    QCOMPARE(window->settings_panel->create_button->status_label->text(), QStringLiteral("Ready"));
    // Asked once only, however often the window paints afterwards.
    window->update();
    QTRY_VERIFY(counter.paints > paints_when_read);
    QCoreApplication::processEvents();
    QCOMPARE(loaded.count(), 1);
}

void ControllerTest::a_key_typed_before_the_stored_one_arrives_is_kept() {
    harness->credentials->key = "sk-stored";
    open_window();
    // A key typed while the stored one is still being fetched stays in the field once the stored
    // key arrives.
    window->settings_panel->api_key->set_api_key(QStringLiteral("sk-typed"));
    QTRY_VERIFY(window->is_stored_key_loaded());
    QCOMPARE(window->settings_panel->api_key->get_api_key(), QStringLiteral("sk-typed"));
}

QTEST_MAIN(ControllerTest)
#include "test_controller.moc"
