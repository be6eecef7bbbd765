// "Retry failed (N)": after a batch that left images failed, the window asks for exactly those
// again, into the same pack, and the pack ends up whole. The offer stands while the editor holds
// the pack's prompts, and comes back after a retry that could not finish.

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "core/pack/pack_lock.h"
#include "core/providers/exceptions.h"
#include "core/text/json_text.h"
#include "core/text/text_encoding.h"
#include "ui/components/api_key.h"
#include "ui/components/create_button.h"
#include "ui/components/folder_picker.h"
#include "ui/components/prompt_input.h"
#include "ui/components/prompt_text_box.h"
#include "ui/components/settings_panel.h"
#include "ui/gallery_model.h"
#include "ui/main_window.h"
#include "ui/style_sheets.h"
#include "window_fixture.h"

namespace fs = std::filesystem;
using orvanta::test::AdapterCall;
using orvanta::test::ScriptedService;
using orvanta::test::WindowHarness;
using orvanta::ui::GalleryModel;
using orvanta::ui::MainWindow;
using TileState = GalleryModel::TileState;

namespace {

// Longer than the completion hold, so a QTRY wait outlasts it.
constexpr int AFTER_HOLD_MS = MainWindow::COMPLETION_HOLD_MS + 5000;

// A complete PNG as far as the pack is concerned: its signature, and the end chunk last.
void write_whole_image(const AdapterCall& call) {
    // Binary mode, so the bytes written are exactly those given.
    std::ofstream file(call.output_path, std::ios::binary);
    // The prompt serves as filler, so each image's bytes differ by prompt; the end literal holds
    // zero bytes, hence its explicit length of 12.
    file << std::string("\x89PNG\r\n\x1a\n", 8) << call.prompt
         << std::string("\0\0\0\0IEND\xAE\x42\x60\x82", 12);
}

// Only files directly in the pack are listed, not those in subfolders; a std::set makes
// comparisons independent of directory order.
std::set<std::string> pngs_in(const fs::path& pack) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(pack)) {
        if (entry.path().extension() == ".png") {
            names.insert(entry.path().filename().string());
        }
    }
    return names;
}

}  // namespace

// Each slot gets a new WindowHarness from init(); cleanup() deletes the window before the harness
// whose services it was built with.
class RetryFailedTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void initTestCase() { orvanta::ui::install_font_substitutes(); }
    void init() { harness = std::make_unique<WindowHarness>(); }
    void cleanup() {
        delete window;
        window = nullptr;
        harness.reset();
    }

    void a_partial_pack_is_finished_in_place();
    void a_full_success_never_offers_it();
    void new_prompts_take_the_offer_back();
    void edits_that_change_no_prompt_leave_the_offer();
    void a_retry_that_ends_early_offers_it_again_data();
    void a_retry_that_ends_early_offers_it_again();
    void a_click_during_the_completed_look_is_not_lost();
    void a_retry_with_nothing_missing_says_so();

  private:
    // Prompts and key are set but nothing is clicked; each test starts the batch itself.
    void open_window(const QString& prompts) {
        window = new MainWindow(harness->services());
        window->show();
        window->prompt_input->set_prompts_text(prompts);
        window->settings_panel->api_key->set_api_key(QStringLiteral("sk-typed"));
    }
    void click(QPushButton* button) {
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    }
    // The limit outlasts the completion hold, during which is_generating() still returns true.
    void run_to_idle(QPushButton* button) {
        click(button);
        QTRY_VERIFY_WITH_TIMEOUT(!window->is_generating(), AFTER_HOLD_MS);
    }
    QPushButton* retry_button() const {
        return window->settings_panel->folder_picker->retry_button;
    }
    QString status() const { return window->settings_panel->create_button->status_label->text(); }
    // The gallery keeps the state as an int under StateRole; row n is the nth prompt.
    TileState tile_state(int row) const {
        return static_cast<TileState>(
            window->gallery_model()->index(row).data(GalleryModel::StateRole).toInt());
    }
    QString tile_error(int row) const {
        return window->gallery_model()->index(row).data(GalleryModel::ErrorRole).toString();
    }
    // A batch of A, B, C and D whose B and D are refused while `refusing`, each with a message
    // of its own; `on_retry` runs for every call once refusing has stopped. Returns the pack.
    fs::path run_refused_batch(std::atomic<bool>& refusing,
                               std::function<void(const AdapterCall&)> on_retry = {}) {
        // While `refusing` is set, B and D throw, each with its own message ("Refused: B",
        // "Refused: D"); once it is cleared, on_retry runs before the image is written, so an
        // on_retry that throws leaves that image unwritten.
        harness->service =
            std::make_shared<ScriptedService>([&refusing, on_retry](const AdapterCall& call, int) {
                if (refusing) {
                    if (call.prompt == "B" || call.prompt == "D") {
                        throw orvanta::ImageGenerationError("Refused: " + call.prompt);
                    }
                } else if (on_retry) {
                    on_retry(call);
                }
                write_whole_image(call);
            });
        open_window(QStringLiteral("A\n\nB\n\nC\n\nD"));
        run_to_idle(window->settings_panel->create_button->button);
        // Cleared only after the first batch is idle, so just the retry's calls can succeed.
        refusing = false;
        // The pack is the folder of the first call's output; this assumes the batch made at least
        // one call.
        return harness->service->calls().front().output_path.parent_path();
    }
    std::unique_ptr<WindowHarness> harness;
    MainWindow* window = nullptr;
};

void RetryFailedTest::a_partial_pack_is_finished_in_place() {
    std::atomic<bool> refusing{true};
    // B and D fail while `refusing` holds, so of four prompts two fail.
    harness->service = std::make_shared<ScriptedService>([&refusing](const AdapterCall& call, int) {
        if (refusing && (call.prompt == "B" || call.prompt == "D")) {
            throw orvanta::ImageGenerationError("Prompt refused by the service.");
        }
        write_whole_image(call);
    });
    open_window(QStringLiteral("A\n\nB\n\nC\n\nD"));
    run_to_idle(window->settings_panel->create_button->button);

    // The offer shows the failed count, has that text as its accessible name, and can be reached
    // with Tab.
    QVERIFY(retry_button()->isVisible());
    QCOMPARE(retry_button()->text(), QStringLiteral("Retry failed (2)"));
    QCOMPARE(retry_button()->accessibleName(), retry_button()->text());
    QVERIFY(retry_button()->focusPolicy() & Qt::TabFocus);
    const auto first_calls = harness->service->calls();
    QVERIFY(!first_calls.empty());
    const fs::path pack = first_calls.front().output_path.parent_path();
    // Images are numbered by prompt position, so A and C are image_001 and image_003, with gaps
    // where B and D failed.
    QCOMPARE(pngs_in(pack), (std::set<std::string>{"image_001.png", "image_003.png"}));
    // The first record is kept to check below that the retry updates it rather than starting a new
    // one.
    const std::string first_record = orvanta::read_text(pack / "metadata.json");

    refusing = false;
    const std::size_t calls_before = harness->service->calls().size();
    // Records every status message shown during the retry.
    orvanta::test::StatusRecorder recorder(window->settings_panel->create_button);
    run_to_idle(retry_button());

    // Only the two missing images were asked for, and they went into the same pack.
    const auto calls = harness->service->calls();
    // Exactly two more calls, for B and then D, in prompt order.
    QCOMPARE(calls.size(), calls_before + 2);
    QCOMPARE(QString::fromStdString(calls[calls_before].prompt), QStringLiteral("B"));
    QCOMPARE(QString::fromStdString(calls[calls_before + 1].prompt), QStringLiteral("D"));
    // B is written under its own position's name in the same pack.
    QVERIFY(calls[calls_before].output_path == pack / "image_002.png");
    QCOMPARE(pngs_in(pack), (std::set<std::string>{"image_001.png", "image_002.png",
                                                   "image_003.png", "image_004.png"}));
    const orvanta::Json record = orvanta::loads_json(orvanta::read_text(pack / "metadata.json"));
    const orvanta::Json before = orvanta::loads_json(first_record);
    // The record now counts four images while keeping the first run's date and time.
    QCOMPARE(record["generated_images"].get<int>(), 4);
    QVERIFY(record["date"] == before["date"]);
    QVERIFY(record["time"] == before["time"]);
    // The usual progress and summary, for the two images of this run.
    QVERIFY(recorder.messages.contains(QStringLiteral("Image Pack created successfully!")));
    // With the pack whole, the offer is gone.
    QVERIFY(!retry_button()->isVisible());
}

void RetryFailedTest::a_full_success_never_offers_it() {
    harness->service = std::make_shared<ScriptedService>(
        [](const AdapterCall& call, int) { write_whole_image(call); });
    open_window(QStringLiteral("A\n\nB"));
    run_to_idle(window->settings_panel->create_button->button);
    // No image failed, so there is nothing to offer.
    QVERIFY(!retry_button()->isVisible());
}

void RetryFailedTest::new_prompts_take_the_offer_back() {
    harness->service = std::make_shared<ScriptedService>([](const AdapterCall& call, int) {
        if (call.prompt == "B") {
            throw orvanta::ImageGenerationError("Prompt refused by the service.");
        }
        write_whole_image(call);
    });
    open_window(QStringLiteral("A\n\nB"));
    run_to_idle(window->settings_panel->create_button->button);
    QVERIFY(retry_button()->isVisible());
    window->prompt_input->set_prompts_text(QStringLiteral("Something else"));
    // Replacing the prompts takes the offer back at once, with no wait.
    QVERIFY(!retry_button()->isVisible());
}

void RetryFailedTest::edits_that_change_no_prompt_leave_the_offer() {
    std::atomic<bool> refusing{true};
    run_refused_batch(refusing);
    QCOMPARE(retry_button()->text(), QStringLiteral("Retry failed (2)"));
    // The window must be active for the focus changes and key clicks below to reach the editor.
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    orvanta::ui::PromptTextBox* editor = window->prompt_input->textbox;
    QLineEdit* key_field = window->settings_panel->api_key->api_entry;
    // Each step is reported to the window as an edit of the prompts; none changes one.
    const struct {
        const char* what;
        std::function<void()> step;
    } unchanged[] = {
        {"the editor takes the focus", [&] { editor->setFocus(Qt::MouseFocusReason); }},
        {"arrow keys",
         [&] {
             QTest::keyClick(editor, Qt::Key_Down);
             QTest::keyClick(editor, Qt::Key_Right);
         }},
        {"Shift alone", [&] { QTest::keyClick(editor, Qt::Key_Shift); }},
        {"the editor loses the focus", [&] { key_field->setFocus(Qt::TabFocusReason); }},
        {"blank lines after the last prompt",
         [&] {
             editor->setFocus(Qt::MouseFocusReason);
             QTest::keyClick(editor, Qt::Key_End, Qt::ControlModifier);
             QTest::keyClick(editor, Qt::Key_Return);
             QTest::keyClick(editor, Qt::Key_Return);
         }},
        {"the blank lines deleted again",
         [&] {
             QTest::keyClick(editor, Qt::Key_Backspace);
             QTest::keyClick(editor, Qt::Key_Backspace);
         }},
    };
    // After each step, the offer is still shown with the same count of two.
    for (const auto& edit : unchanged) {
        edit.step();
        QVERIFY2(retry_button()->isVisible(), edit.what);
        QVERIFY2(retry_button()->text() == QStringLiteral("Retry failed (2)"), edit.what);
    }
    // The edits above leave exactly the four prompts A to D.
    QCOMPARE(window->prompt_input->get_prompts().size(), std::size_t{4});

    // A prompt that really changes ("D" becomes "DE", as many prompts as before) takes the
    // offer back, and it stays gone.
    QTest::keyClicks(editor, QStringLiteral("E"));
    // Typing "E" changes the last prompt without adding one: still four prompts.
    QCOMPARE(window->prompt_input->prompt_count(), 4);
    // A prompt that differs from the pack's withdraws the offer.
    QVERIFY(!retry_button()->isVisible());
    QTest::keyClick(editor, Qt::Key_Backspace);
    // Deleting the "E" again brings the text back to the pack's prompts, yet the offer stays
    // withdrawn.
    QVERIFY(!retry_button()->isVisible());
}

// Each row names how the retry ends and how its status message begins.
void RetryFailedTest::a_retry_that_ends_early_offers_it_again_data() {
    QTest::addColumn<QString>("ending");
    // How the status line's message starts.
    QTest::addColumn<QString>("shown");
    // The key row expects the message the service's InvalidApiKeyError carries.
    QTest::newRow("key refused") << "key refused" << QString::fromUtf8("❌ Invalid API Key");
    QTest::newRow("pack unreadable")
        << "pack unreadable" << QStringLiteral("The pack's prompts.txt cannot be read");
    // The words the lock refuses with, taken from the lock itself.
    QTest::newRow("pack busy") << "pack busy" << QString();
}

void RetryFailedTest::a_retry_that_ends_early_offers_it_again() {
    QFETCH(QString, ending);
    QFETCH(QString, shown);
    std::atomic<bool> refusing{true};
    // Only the key row refuses; on_retry then throws before any image is written.
    std::atomic<bool> key_refused{ending == QStringLiteral("key refused")};
    const fs::path pack = run_refused_batch(refusing, [&key_refused](const AdapterCall&) {
        if (key_refused) {
            throw orvanta::InvalidApiKeyError("❌ Invalid API Key");
        }
    });
    QCOMPARE(retry_button()->text(), QStringLiteral("Retry failed (2)"));
    // For the busy row, holds the pack the way another run would.
    std::optional<orvanta::PackLock> other_run;
    // Kept so the unreadable row can put the file back for the final retry.
    const std::string prompts_file = orvanta::read_text(pack / "prompts.txt");
    if (ending == QStringLiteral("pack busy")) {
        other_run.emplace(pack);
        try {
            // A second lock on a held pack must throw PackBusyError; its message becomes the
            // expected status start.
            orvanta::PackLock second(pack);
            QFAIL("a held pack was locked twice");
        } catch (const orvanta::PackBusyError& error) {
            shown = QString::fromUtf8(error.what());
        }
    } else if (ending == QStringLiteral("pack unreadable")) {
        // Without prompts.txt, the retry cannot read the pack's prompts.
        fs::remove(pack / "prompts.txt");
    }
    const std::size_t calls_before = harness->service->calls().size();

    run_to_idle(retry_button());

    // Every row must end with its own message rather than a summary.
    QVERIFY2(status().startsWith(shown), qPrintable(status()));
    // The pack still misses both images, and says so.
    QVERIFY(retry_button()->isVisible());
    QCOMPARE(retry_button()->text(), QStringLiteral("Retry failed (2)"));
    QCOMPARE(pngs_in(pack), (std::set<std::string>{"image_001.png", "image_003.png"}));
    // At most one new call: the key row may reach the service once, and the retry stops at that
    // refusal instead of going on to D.
    QVERIFY(harness->service->calls().size() <= calls_before + 1);
    // The tiles show the failures they showed before the retry, not "not generated".
    QCOMPARE(tile_state(0), TileState::saved);
    QCOMPARE(tile_state(2), TileState::saved);
    QCOMPARE(tile_state(3), TileState::failed);
    QCOMPARE(tile_error(3), QStringLiteral("Refused: D"));
    // A refused key may be reported as B's new message; otherwise B keeps its earlier one.
    QCOMPARE(tile_state(1), TileState::failed);
    if (ending != QStringLiteral("key refused")) {
        QCOMPARE(tile_error(1), QStringLiteral("Refused: B"));
    }
    // The gallery still counts both failures, matching the offer's count.
    QCOMPARE(window->gallery_model()->failed_count(), 2);

    // Once the cause is gone, the offer that came back finishes the pack.
    key_refused = false;
    other_run.reset();
    if (!fs::exists(pack / "prompts.txt")) {
        std::ofstream(pack / "prompts.txt", std::ios::binary) << prompts_file;
    }
    // The offer that came back now finishes the pack in place.
    run_to_idle(retry_button());
    QCOMPARE(pngs_in(pack), (std::set<std::string>{"image_001.png", "image_002.png",
                                                   "image_003.png", "image_004.png"}));
    QVERIFY(!retry_button()->isVisible());
    QCOMPARE(window->gallery_model()->saved_count(), 4);
}

void RetryFailedTest::a_click_during_the_completed_look_is_not_lost() {
    std::atomic<bool> refusing{true};
    harness->service = std::make_shared<ScriptedService>([&refusing](const AdapterCall& call, int) {
        if (refusing && call.prompt == "B") {
            throw orvanta::ImageGenerationError("Prompt refused by the service.");
        }
        write_whole_image(call);
    });
    open_window(QStringLiteral("A\n\nB"));
    // Not run_to_idle: the retry is clicked while the window still shows the batch as completed.
    click(window->settings_panel->create_button->button);
    // The batch is over and the completed look holds: the offer is there to be clicked.
    QTRY_VERIFY(retry_button()->isVisible());
    // During the completed look the window still counts as generating, and the Create button shows
    // COMPLETED_TEXT.
    QVERIFY(window->is_generating());
    QCOMPARE(window->settings_panel->create_button->button->text(), orvanta::ui::COMPLETED_TEXT);
    refusing = false;
    const std::size_t calls_before = harness->service->calls().size();
    // This click must not be ignored because generation has not yet formally ended.
    click(retry_button());

    // It leads to exactly one more call, for B, once the hold is over.
    QTRY_COMPARE_WITH_TIMEOUT(harness->service->calls().size(), calls_before + 1, AFTER_HOLD_MS);
    QCOMPARE(harness->service->calls().back().prompt, std::string("B"));
    QTRY_VERIFY_WITH_TIMEOUT(!window->is_generating(), AFTER_HOLD_MS);
    // No second call is made after the retry ends, so the click was acted on once.
    QCOMPARE(harness->service->calls().size(), calls_before + 1);
    QCOMPARE(window->gallery_model()->saved_count(), 2);
    QVERIFY(!retry_button()->isVisible());
}

void RetryFailedTest::a_retry_with_nothing_missing_says_so() {
    std::atomic<bool> refusing{true};
    const fs::path pack = run_refused_batch(refusing);
    QCOMPARE(tile_state(1), TileState::failed);
    // Another run filled the pack meanwhile.
    for (const char* name : {"image_002.png", "image_004.png"}) {
        // Written directly, with no service call, to mimic a run outside this window.
        AdapterCall other;
        other.prompt = name;
        other.output_path = pack / name;
        write_whole_image(other);
    }
    const std::size_t calls_before = harness->service->calls().size();
    orvanta::test::StatusRecorder recorder(window->settings_panel->create_button);

    // Both images are already present, so the retry has nothing to ask for.
    run_to_idle(retry_button());

    QVERIFY2(recorder.messages.contains(QStringLiteral("Nothing was missing")),
             qPrintable(recorder.messages.join(QLatin1Char('|'))));
    // No call reached the service, and the status said nothing was missing.
    QCOMPARE(harness->service->calls().size(), calls_before);
    QVERIFY(!retry_button()->isVisible());
    // The gallery shows the pack as it is now: whole.
    QCOMPARE(window->gallery_model()->saved_count(), 4);
    QCOMPARE(window->gallery_model()->failed_count(), 0);
}

// QTEST_MAIN builds a main() that creates the Qt application and runs every private slot of
// RetryFailedTest.
QTEST_MAIN(RetryFailedTest)
#include "test_retry_failed.moc"
