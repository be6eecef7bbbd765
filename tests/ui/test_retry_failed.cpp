// "Retry failed (N)": after a batch that left images failed, the window asks for exactly those
// again, into the same pack, and the pack ends up whole.

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "core/providers/exceptions.h"
#include "core/text/json_text.h"
#include "core/text/text_encoding.h"
#include "ui/components/api_key.h"
#include "ui/components/create_button.h"
#include "ui/components/folder_picker.h"
#include "ui/components/prompt_input.h"
#include "ui/components/settings_panel.h"
#include "ui/main_window.h"
#include "ui/style_sheets.h"
#include "window_fixture.h"

namespace fs = std::filesystem;
using orvanta::test::AdapterCall;
using orvanta::test::ScriptedService;
using orvanta::test::WindowHarness;
using orvanta::ui::MainWindow;

namespace {

// Longer than the completion hold, so a QTRY wait outlasts it.
constexpr int AFTER_HOLD_MS = MainWindow::COMPLETION_HOLD_MS + 5000;

// A complete PNG as far as the pack is concerned: its signature, and the end chunk last.
void write_whole_image(const AdapterCall& call) {
    std::ofstream file(call.output_path, std::ios::binary);
    file << std::string("\x89PNG\r\n\x1a\n", 8) << call.prompt
         << std::string("\0\0\0\0IEND\xAE\x42\x60\x82", 12);
}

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

  private:
    void open_window(const QString& prompts) {
        window = new MainWindow(harness->services());
        window->show();
        window->prompt_input->set_prompts_text(prompts);
        window->settings_panel->api_key->set_api_key(QStringLiteral("sk-typed"));
    }
    void click(QPushButton* button) {
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    }
    void run_to_idle(QPushButton* button) {
        click(button);
        QTRY_VERIFY_WITH_TIMEOUT(!window->is_generating(), AFTER_HOLD_MS);
    }
    QPushButton* retry_button() const {
        return window->settings_panel->folder_picker->retry_button;
    }
    std::unique_ptr<WindowHarness> harness;
    MainWindow* window = nullptr;
};

void RetryFailedTest::a_partial_pack_is_finished_in_place() {
    std::atomic<bool> refusing{true};
    harness->service = std::make_shared<ScriptedService>([&refusing](const AdapterCall& call, int) {
        if (refusing && (call.prompt == "B" || call.prompt == "D")) {
            throw orvanta::ImageGenerationError("Prompt refused by the service.");
        }
        write_whole_image(call);
    });
    open_window(QStringLiteral("A\n\nB\n\nC\n\nD"));
    run_to_idle(window->settings_panel->create_button->button);

    QVERIFY(retry_button()->isVisible());
    QCOMPARE(retry_button()->text(), QStringLiteral("Retry failed (2)"));
    QCOMPARE(retry_button()->accessibleName(), retry_button()->text());
    QVERIFY(retry_button()->focusPolicy() & Qt::TabFocus);
    const auto first_calls = harness->service->calls();
    QVERIFY(!first_calls.empty());
    const fs::path pack = first_calls.front().output_path.parent_path();
    QCOMPARE(pngs_in(pack), (std::set<std::string>{"image_001.png", "image_003.png"}));
    const std::string first_record = orvanta::read_text(pack / "metadata.json");

    refusing = false;
    const std::size_t calls_before = harness->service->calls().size();
    orvanta::test::StatusRecorder recorder(window->settings_panel->create_button);
    run_to_idle(retry_button());

    // Only the two missing images were asked for, and they went into the same pack.
    const auto calls = harness->service->calls();
    QCOMPARE(calls.size(), calls_before + 2);
    QCOMPARE(QString::fromStdString(calls[calls_before].prompt), QStringLiteral("B"));
    QCOMPARE(QString::fromStdString(calls[calls_before + 1].prompt), QStringLiteral("D"));
    QVERIFY(calls[calls_before].output_path == pack / "image_002.png");
    QCOMPARE(pngs_in(pack), (std::set<std::string>{"image_001.png", "image_002.png",
                                                   "image_003.png", "image_004.png"}));
    const orvanta::Json record = orvanta::loads_json(orvanta::read_text(pack / "metadata.json"));
    const orvanta::Json before = orvanta::loads_json(first_record);
    QCOMPARE(record["generated_images"].get<int>(), 4);
    QVERIFY(record["date"] == before["date"]);
    QVERIFY(record["time"] == before["time"]);
    // The usual progress and summary, for the two images of this run.
    QVERIFY(recorder.messages.contains(QStringLiteral("Image Pack created successfully!")));
    QVERIFY(!retry_button()->isVisible());
}

void RetryFailedTest::a_full_success_never_offers_it() {
    harness->service = std::make_shared<ScriptedService>(
        [](const AdapterCall& call, int) { write_whole_image(call); });
    open_window(QStringLiteral("A\n\nB"));
    run_to_idle(window->settings_panel->create_button->button);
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
    QVERIFY(!retry_button()->isVisible());
}

QTEST_MAIN(RetryFailedTest)
#include "test_retry_failed.moc"
