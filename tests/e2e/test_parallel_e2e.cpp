// The window with several requests in flight, through the real OpenRouter client to the local
// HTTPS stand-in: every prompt is answered on a path of its own, so a file under the wrong name
// shows whatever order the answers come back in. And the real program closed while four
// requests are in flight.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <QComboBox>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTest>

#include "cli/pack_files.h"
#include "cli/routed_stand_in.h"
#include "core/pack/pack_lock.h"
#include "core/text/json_text.h"
#include "core/text/text_encoding.h"
#include "support/stand_in_server.h"
#include "support/temp_folder.h"
#include "support/test_data.h"
#include "ui/components/api_key.h"
#include "ui/components/create_button.h"
#include "ui/components/folder_picker.h"
#include "ui/components/image_options_dialog.h"
#include "ui/components/prompt_input.h"
#include "ui/components/settings_panel.h"
#include "ui/components/variations.h"
#include "ui/main_window.h"
#include "ui/window_fixture.h"

namespace orvanta {
namespace {

namespace fs = std::filesystem;
using test::ArrivalGate;
using test::Latch;
using test::RoutedStandIn;
using test::ScriptedAnswer;
using test::StandInServer;

constexpr int BATCH_WAIT_MS = 60000;

class WindowParallelEndToEnd : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(harness_.home.isValid());
        fs::create_directories(harness_.settings_file().parent_path());
        write_text(harness_.settings_file(), R"({"ai_provider": "OpenRouter", "ai_model": ")" +
                                                 std::string(test::ROUTED_MODEL) +
                                                 R"(", "output_folder": ")" +
                                                 output_.path().string() + "\"}");
        ui::WindowServices services = harness_.services();
        // The stand-in outlives the window and every batch the test waits for.
        services.providers = std::shared_ptr<const ProviderRegistry>(
            &routed_.registry, [](const ProviderRegistry*) {});
        window_ = std::make_unique<ui::MainWindow>(std::move(services));
        window_->show();
        window_->settings_panel->api_key->set_api_key(QStringLiteral("sk-e2e-key"));
    }
    void TearDown() override { window_.reset(); }

    void choose_requests(int requests) {
        click(window_->settings_panel->variations->image_options_button);
        auto* dialog = window_->findChild<ui::ImageOptionsDialog*>();
        ASSERT_NE(dialog, nullptr);
        dialog->requests->setCurrentIndex(dialog->requests->findData(requests));
        click(dialog->ok_button);
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return !window_->findChild<ui::ImageOptionsDialog*>(); }));
    }
    void start(int prompts) {
        window_->prompt_input->set_prompts_text(
            QString::fromStdString(RoutedStandIn::prompt_file_text(prompts)));
        click(window_->settings_panel->create_button->button);
        ASSERT_TRUE(window_->is_generating());
    }
    bool wait_for_idle() {
        return QTest::qWaitFor([&] { return !window_->is_generating(); }, BATCH_WAIT_MS);
    }
    static void click(QPushButton* button) {
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    }
    QString status() const { return window_->settings_panel->create_button->status_label->text(); }
    // The pack folders made so far.
    std::set<fs::path> packs() const {
        std::set<fs::path> found;
        for (const auto& project : fs::directory_iterator(output_.path())) {
            for (const auto& pack : fs::directory_iterator(project.path())) {
                found.insert(pack.path());
            }
        }
        return found;
    }
    // The one pack folder in `after` that is not in `before`.
    static fs::path new_pack(const std::set<fs::path>& before, const std::set<fs::path>& after) {
        std::vector<fs::path> added;
        std::set_difference(after.begin(), after.end(), before.begin(), before.end(),
                            std::back_inserter(added));
        return added.size() == 1 ? added.front() : fs::path();
    }

    test::WindowHarness harness_;
    test::TempFolder output_;
    RoutedStandIn routed_;
    std::unique_ptr<ui::MainWindow> window_;
};

TEST_F(WindowParallelEndToEnd, FourRequestsMakeThePackOneRequestMakes) {
    routed_.answer_images(10);
    routed_.answer_error("p4", 400, "Prompt refused");
    click(window_->settings_panel->variations->button_for(2));

    start(10);
    ASSERT_TRUE(wait_for_idle());
    const fs::path one = new_pack({}, packs());
    ASSERT_FALSE(one.empty());
    const int one_requests = routed_.request_count();

    // Four at a time: the first four meet at the stand-in before any is answered.
    choose_requests(4);
    ArrivalGate four(4);
    routed_.before_request = [&four](const std::string&) { four.arrive(); };
    const std::set<fs::path> before = packs();
    start(10);
    ASSERT_TRUE(wait_for_idle());
    const fs::path parallel = new_pack(before, packs());
    ASSERT_FALSE(parallel.empty());

    EXPECT_EQ(test::pack_contents(parallel), test::pack_contents(one));
    EXPECT_EQ(test::png_count(parallel), 18);
    EXPECT_EQ(test::metadata_of(parallel)["generated_images"], 18);
    for (int k : {1, 5, 10}) {
        const std::string name =
            "image_" + std::string(k < 10 ? "00" : "0") + std::to_string(k) + "_02.png";
        ASSERT_TRUE(fs::exists(parallel / name)) << name;
        EXPECT_EQ(test::read_bytes(parallel / name),
                  RoutedStandIn::image_for("p" + std::to_string(k)));
    }
    // The same requests, retries of the refused prompt included.
    EXPECT_EQ(routed_.request_count(), 2 * one_requests);
    EXPECT_EQ(routed_.requests_for("p4"), 2 * 2 * 4);
}

TEST_F(WindowParallelEndToEnd, ARefusedKeyStopsNewRequestsAndWaitsForThoseInFlight) {
    routed_.answer_images(24);
    routed_.answer_error("p3", 401, "Invalid API key");
    choose_requests(4);
    // p1, p2 and p4 are held at the stand-in until the window has said what happens to them.
    ArrivalGate four(4);
    Latch told;
    routed_.before_request = [&](const std::string& prompt) {
        four.arrive();
        if (prompt != "p3") {
            told.wait();
        }
    };
    start(24);

    const QString waiting =
        QString::fromUtf8("❌ Invalid API Key: no new requests; waiting for the 3 in flight.");
    const bool said = QTest::qWaitFor([&] { return status() == waiting; }, BATCH_WAIT_MS);
    told.open();
    ASSERT_TRUE(said) << status().toStdString();
    ASSERT_TRUE(wait_for_idle());

    EXPECT_EQ(status(), QString::fromUtf8("❌ Invalid API Key"));
    EXPECT_EQ(routed_.request_count(), 4);
    EXPECT_EQ(routed_.requests_for("p3"), 1);
    const fs::path pack = new_pack({}, packs());
    ASSERT_FALSE(pack.empty());
    EXPECT_EQ(test::png_count(pack), 3);
    for (const char* prompt : {"p1", "p2", "p4"}) {
        const fs::path image = pack / ("image_00" + std::string(prompt + 1) + ".png");
        EXPECT_EQ(test::read_bytes(image), RoutedStandIn::image_for(prompt)) << prompt;
    }
    EXPECT_FALSE(fs::exists(pack / "metadata.json"));
    EXPECT_FALSE(window_->settings_panel->folder_picker->retry_button->isVisible());
}

// The real program's close while requests are in flight, four at a time: it ends at once with exit
// code 0, and every image saved before the close is whole.
TEST(ProgramCloseWithParallelRequests, ClosingEndsAtOnceAndKeepsTheSavedImages) {
    StandInServer server;
    const std::string png = test::fake_png(200000);
    const Json chat = {
        {"choices",
         {{{"message",
            {{"images",
              {{{"image_url",
                 {{"url", "data:image/png;base64," + test::base64_encode(png)}}}}}}}}}}}};
    // The default model answers through chat: two answers, then silence. Four requests are
    // in flight from the start, so two stall at once and two more once the answers are in.
    for (int i = 0; i < 2; ++i) {
        server.enqueue("/api/v1/chat/completions", ScriptedAnswer::json(chat));
    }
    server.set_default("/api/v1/chat/completions", ScriptedAnswer::stall());
    server.set_default("/api/v1/images", ScriptedAnswer::stall());
    test::TempFolder home;
    test::TempFolder output;
    fs::create_directories(home.path() / ".orvanta");
    write_text(home.path() / ".orvanta" / "settings.json", R"({"parallel_requests": 4})");

    QProcess program;
    program.setProgram(QStringLiteral(ORVANTA_CLOSE_APP));
    const auto connection = server.connection();
    program.setArguments({QString::fromStdString(connection.base_url),
                          QString::fromStdString(connection.extra_ca_file),
                          QString::fromStdString(home.path().string()),
                          QString::fromStdString(output.path().string()), QStringLiteral("12"),
                          QStringLiteral("2")});
    program.start();
    ASSERT_TRUE(program.waitForStarted());
    // The stalled requests never end by themselves: only the close can end the process.
    ASSERT_TRUE(program.waitForFinished(30000)) << "the program did not end after the close";
    const QString out = QString::fromLocal8Bit(program.readAllStandardOutput());
    const QString err = QString::fromLocal8Bit(program.readAllStandardError());
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << err.toStdString();
    EXPECT_EQ(program.exitCode(), 0) << err.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("closing"))) << out.toStdString();
    // One request at a time would have asked three times in all.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return server.requests_to("/api/v1/chat/completions").size() >= 4; }, 5000));

    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(output.path())) {
        if (entry.path().extension() == ".png") {
            files.push_back(entry.path());
        } else {
            // No temporary of an image cut short is left under an image's name.
            EXPECT_TRUE(entry.is_directory() || entry.path().filename() == "prompts.txt")
                << entry.path();
        }
    }
    ASSERT_EQ(files.size(), 2u);
    for (const auto& file : files) {
        EXPECT_TRUE(test::read_bytes(file) == png) << file;
    }
    EXPECT_FALSE(fs::exists(files.front().parent_path() / PACK_LOCK_FILE_NAME));
}

}  // namespace
}  // namespace orvanta
