// The window's reference images: the dialog adds (read and checked off the UI thread, a bad
// file refused with its reason), removes and keeps the anchor choice; the button beside the
// style says what goes with the next batch, and is out of reach for a model that reads text
// only; every request of the batch carries the images, and with the anchor the pack's first
// image goes with every later one.

#include <filesystem>
#include <fstream>
#include <string>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "core/catalogue/live_models.h"
#include "core/settings/kept_model_lists.h"
#include "core/settings/settings.h"
#include "ui/components/api_key.h"
#include "ui/components/create_button.h"
#include "ui/components/prompt_input.h"
#include "ui/components/reference_images_dialog.h"
#include "ui/components/settings_panel.h"
#include "ui/components/style.h"
#include "ui/main_window.h"
#include "ui/style_sheets.h"
#include "window_fixture.h"

using orvanta::test::AdapterCall;
using orvanta::test::ScriptedService;
using orvanta::test::WindowHarness;
using orvanta::ui::MainWindow;
using orvanta::ui::ReferenceImagesDialog;

namespace {

constexpr int AFTER_HOLD_MS = MainWindow::COMPLETION_HOLD_MS + 5000;

// A PNG that arrived whole: its signature, filler and the closing chunk.
std::string whole_png(std::size_t size) {
    // The signature and the end chunk are built once per call; only the filler between them
    // changes with the requested size.
    const std::string signature("\x89PNG\r\n\x1a\n", 8);
    // The explicit length of 12 is needed because the literal holds zero bytes, at which the plain
    // const char* constructor would stop early.
    const std::string end("\x00\x00\x00\x00IEND\xae\x42\x60\x82", 12);
    // The filler takes whatever size is left after the 8 and 12 fixed bytes, so whole_png(3000)
    // gives 8 + 2980 + 12 = 3000 bytes; callers pass at least 20.
    return signature + std::string(size - signature.size() - end.size(), 'p') + end;
}

void write_file(const std::filesystem::path& path, const std::string& bytes) {
    // The temporary stream is flushed and closed at the end of this statement, so the whole file
    // is on disk before the window reads it; binary mode writes the bytes unchanged.
    std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace

// Each test slot gets a fresh WindowHarness from init(), and cleanup() tears down the window and
// then the harness, so no chosen reference or model list carries from one test to the next.
class ReferencesTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void initTestCase() { orvanta::ui::install_font_substitutes(); }
    void init() { harness = std::make_unique<WindowHarness>(); }
    void cleanup() {
        // Clears the "OpenRouter" live model list a test may have installed, so a later test does
        // not start with the text-only model of a_model_that_reads_text_only_gets_none.
        orvanta::install_live_models("OpenRouter", std::nullopt);
        // The window is deleted before the harness whose services it was built with.
        delete window;
        window = nullptr;
        harness.reset();
    }

    void the_dialog_adds_refuses_and_removes();
    void every_request_carries_the_references();
    void the_first_image_goes_with_every_later_one();
    void a_model_that_reads_text_only_gets_none();

  private:
    // The window is kept in the member so cleanup() deletes it; tests call this before button(),
    // open_dialog() or run_batch().
    MainWindow* open_window() {
        window = new MainWindow(harness->services());
        window->show();
        return window;
    }
    QPushButton* button() const { return window->settings_panel->style->references_button; }
    ReferenceImagesDialog* open_dialog() {
        // A click on the button opens the dialog; it is then looked up among the window's children
        // and not returned by the click.
        QTest::mouseClick(button(), Qt::LeftButton, {}, button()->rect().center());
        // One closed before may still wait for its deletion.
        for (auto* dialog : window->findChildren<ReferenceImagesDialog*>()) {
            // Only a visible dialog counts, which passes over an earlier one that is hidden and
            // still awaiting deletion; nullptr means none opened, and each test checks for that.
            if (dialog->isVisible()) {
                return dialog;
            }
        }
        return nullptr;
    }
    // Adds the file through "Add…" and waits for its answer.
    void add(ReferenceImagesDialog* dialog, const std::filesystem::path& file) {
        // The harness answers the next file question with this path, so the Add… click below picks
        // this file.
        harness->dialogs->file_answer = QString::fromStdString(file.string());
        // The count before the click lets the wait below tell an accepted file from a refused one.
        const std::size_t before = dialog->references().size();
        QTest::mouseClick(dialog->add_button, Qt::LeftButton, {},
                          dialog->add_button->rect().center());
        // The file is read and checked off the UI thread, so the answer is awaited: either the
        // list grew, or the note no longer says "Reading" because a refusal reason replaced it.
        QTRY_VERIFY(dialog->references().size() > before ||
                    !dialog->note->text().startsWith(QStringLiteral("Reading")));
    }
    void run_batch(const QString& prompts) {
        window->prompt_input->set_prompts_text(prompts);
        window->settings_panel->api_key->set_api_key(QStringLiteral("sk-typed"));
        QPushButton* create = window->settings_panel->create_button->button;
        QTest::mouseClick(create, Qt::LeftButton, {}, create->rect().center());
        // The limit includes the completion hold, during which the window still reports that it is
        // generating.
        QTRY_VERIFY_WITH_TIMEOUT(!window->is_generating(), AFTER_HOLD_MS);
    }
    std::filesystem::path file(const char* name) const { return harness->home_path() / name; }

    std::unique_ptr<WindowHarness> harness;
    MainWindow* window = nullptr;
};

void ReferencesTest::the_dialog_adds_refuses_and_removes() {
    // 3000 bytes: 8 of signature, 2980 of filler and 12 of end chunk.
    const std::string style = whole_png(3000);
    write_file(file("style.png"), style);
    // Plain text, which the dialog must refuse by its content.
    write_file(file("notes.txt"), "a shopping list");
    open_window();
    // With nothing chosen, the button shows only its plain title.
    QCOMPARE(button()->text(), QStringLiteral("References"));

    ReferenceImagesDialog* dialog = open_dialog();
    QVERIFY(dialog != nullptr);
    add(dialog, file("style.png"));
    QCOMPARE(dialog->references().size(), std::size_t{1});
    QCOMPARE(dialog->remove_buttons.size(), std::size_t{1});
    add(dialog, file("notes.txt"));
    // The refused text file leaves the list at one, and the note gives the reason.
    QCOMPARE(dialog->references().size(), std::size_t{1});
    QVERIFY2(dialog->note->text().contains(QStringLiteral("is not a PNG, JPEG or WebP image")),
             qPrintable(dialog->note->text()));
    // gone.png is never written, so the read fails with "not found".
    add(dialog, file("gone.png"));
    QVERIFY(dialog->note->text().contains(QStringLiteral("not found")));
    add(dialog, file("style.png"));
    // The same file can be added a second time, as a separate entry.
    QCOMPARE(dialog->references().size(), std::size_t{2});

    // Removing the first entry leaves one, so the count shown after OK is 1.
    QTest::mouseClick(dialog->remove_buttons[0], Qt::LeftButton, {},
                      dialog->remove_buttons[0]->rect().center());
    QCOMPARE(dialog->references().size(), std::size_t{1});
    dialog->anchor_first->setChecked(true);
    QTest::mouseClick(dialog->ok_button, Qt::LeftButton, {}, dialog->ok_button->rect().center());
    // After OK, the button text gives the reference count, and the anchor choice as "+ first
    // image".
    QCOMPARE(button()->text(), QStringLiteral("References (1 + first image)"));

    // Cancel keeps what was chosen before.
    dialog = open_dialog();
    QVERIFY(dialog != nullptr);
    // Reopening shows the earlier choice: one reference, anchor still checked.
    QCOMPARE(dialog->references().size(), std::size_t{1});
    QVERIFY(dialog->anchor_first->isChecked());
    QTest::mouseClick(dialog->remove_buttons[0], Qt::LeftButton, {},
                      dialog->remove_buttons[0]->rect().center());
    QTest::mouseClick(dialog->cancel_button, Qt::LeftButton, {},
                      dialog->cancel_button->rect().center());
    // The removal made before Cancel is dropped, so the text still says 1.
    QCOMPARE(button()->text(), QStringLiteral("References (1 + first image)"));
}

void ReferencesTest::every_request_carries_the_references() {
    const std::string style = whole_png(3000);
    write_file(file("style.png"), style);
    open_window();
    ReferenceImagesDialog* dialog = open_dialog();
    QVERIFY(dialog != nullptr);
    add(dialog, file("style.png"));
    QTest::mouseClick(dialog->ok_button, Qt::LeftButton, {}, dialog->ok_button->rect().center());
    // A blank line separates prompts, so "one\n\ntwo" is two prompts; the quote updates after the
    // edit, hence the QTRY wait.
    window->prompt_input->set_prompts_text(QStringLiteral("one\n\ntwo"));
    QTRY_VERIFY2(
        window->prompt_input->quote_label->text().contains(QStringLiteral("references not priced")),
        qPrintable(window->prompt_input->quote_label->text()));

    run_batch(QStringLiteral("one\n\ntwo"));

    const auto calls = harness->service->calls();
    // Two prompts, two calls.
    QCOMPARE(calls.size(), std::size_t{2});
    for (const AdapterCall& call : calls) {
        QCOMPARE(call.references.size(), std::size_t{1});
        // The reference arrives as the file's exact bytes.
        QVERIFY(call.references[0] == style);
    }
    // The pack keeps its copy.
    const auto pack = std::filesystem::path(calls[0].output_path).parent_path();
    QVERIFY(std::filesystem::exists(pack / "references" / "reference_01.png"));
}

void ReferencesTest::the_first_image_goes_with_every_later_one() {
    const std::string first = whole_png(2000);
    // Prompt "one" yields a 2000-byte image and the rest 500 bytes, so a reference equal to
    // `first` can only be the image of prompt "one".
    harness->service = std::make_shared<ScriptedService>([first](const AdapterCall& call, int) {
        write_file(call.output_path, call.prompt == "one" ? first : whole_png(500));
    });
    open_window();
    ReferenceImagesDialog* dialog = open_dialog();
    QVERIFY(dialog != nullptr);
    // The anchor is checked with no file added, so any reference sent comes from the batch itself.
    dialog->anchor_first->setChecked(true);
    QTest::mouseClick(dialog->ok_button, Qt::LeftButton, {}, dialog->ok_button->rect().center());

    run_batch(QStringLiteral("one\n\ntwo\n\nthree"));

    const auto calls = harness->service->calls();
    QCOMPARE(calls.size(), std::size_t{3});
    QCOMPARE(calls[0].prompt, std::string("one"));
    // The first call has nothing to carry: no file was chosen and no image exists yet.
    QVERIFY(calls[0].references.empty());
    for (std::size_t i = 1; i < calls.size(); ++i) {
        QCOMPARE(calls[i].references.size(), std::size_t{1});
        // Every later call carries the first image's bytes as written by the service.
        QVERIFY(calls[i].references[0] == first);
    }
}

void ReferencesTest::a_model_that_reads_text_only_gets_none() {
    // The file exists but can never be chosen, since the button is disabled below.
    write_file(file("style.png"), whole_png(3000));
    // The default model, which the service's kept list says reads text only.
    orvanta::keep_list(
        orvanta::settings_folder(harness->home_path()), "OpenRouter",
        orvanta::LiveModelList{std::chrono::system_clock::now(),
                               {{"black-forest-labs/flux.2-pro", "", false, {}},
                                {"google/gemini-3-pro-image-preview", "", true, {}}}});
    // The first kept entry has its image flag false and the second true; the window opens with the
    // first as its model.
    open_window();
    // For that model the button is disabled, and the tooltip says why.
    QVERIFY(!button()->isEnabled());
    QVERIFY2(button()->toolTip().contains(QStringLiteral("takes no reference images")),
             qPrintable(button()->toolTip()));

    run_batch(QStringLiteral("one"));
    const auto calls = harness->service->calls();
    QCOMPARE(calls.size(), std::size_t{1});
    // Even so, the single call goes out with no references.
    QVERIFY(calls[0].references.empty());
}

// QTEST_MAIN builds a main() that creates the Qt application and runs every private slot of
// ReferencesTest.
QTEST_MAIN(ReferencesTest)
#include "test_references.moc"
