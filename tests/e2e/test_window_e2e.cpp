// The whole application the way a user drives it: prompts typed, key saved, folder picked,
// "Create Image Pack" clicked, through the real adapters and clients to a local HTTPS
// stand-in, down to the files on disk and the final status line.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>

#include "core/pack/pack_lock.h"
#include "core/providers/adapters/openai.h"
#include "core/providers/adapters/openrouter.h"
#include "core/text/json_text.h"
#include "core/text/text_encoding.h"
#include "support/stand_in_server.h"
#include "support/temp_folder.h"
#include "support/test_data.h"
#include "ui/components/api_key.h"
#include "ui/components/create_button.h"
#include "ui/components/folder_picker.h"
#include "ui/components/prompt_input.h"
#include "ui/components/settings_panel.h"
#include "ui/main_window.h"
#include "ui/window_fixture.h"

namespace orvanta {
namespace {

using namespace std::chrono_literals;
using test::ScriptedAnswer;
using test::StandInServer;

// Both OpenRouter paths are scripted in each test, so requests succeed or fail the same way
// whichever endpoint the selected model uses.
constexpr const char* IMAGES_PATH = "/api/v1/images";
constexpr const char* CHAT_PATH = "/api/v1/chat/completions";
constexpr int BATCH_WAIT_MS = 30000;

// Finds .png files anywhere under folder, sorted by path so front() and the filename checks are
// repeatable. A missing folder gives an empty list, because recursive_directory_iterator would
// throw on it.
std::vector<std::filesystem::path> pngs_in(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> found;
    if (!std::filesystem::exists(folder)) {
        return found;
    }
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (entry.path().extension() == ".png") {
            found.push_back(entry.path());
        }
    }
    std::sort(found.begin(), found.end());
    return found;
}

class WindowEndToEnd : public testing::Test {
  protected:
    // An ASSERT in SetUp ends the test before its body runs, so no window is built on an invalid
    // home. The output folder is created here so the folder pick has a real path to return.
    void SetUp() override {
        ASSERT_TRUE(harness_.home.isValid());
        std::filesystem::create_directories(output_.path());
        ui::WindowServices services = harness_.services();
        // Real adapters with a 2000 ms connection timeout, aimed at the local server.
        services.providers = std::make_shared<const ProviderRegistry>(ProviderRegistry{
            {"OpenRouter", providers::openrouter::adapter(server_.connection(2000ms))},
            {"OpenAI", providers::openai::adapter(server_.connection(2000ms))},
        });
        window_ = std::make_unique<ui::MainWindow>(std::move(services));
        window_->show();
    }

    // What a user does: paste prompts, type and save the key, pick the folder, click create.
    void create_pack(const QString& prompts) {
        auto* panel = window_->settings_panel;
        window_->prompt_input->set_prompts_text(prompts);
        QTest::keyClicks(panel->api_key->entry, QStringLiteral("sk-e2e-key"));
        QTest::mouseClick(panel->api_key->save_button, Qt::LeftButton);
        // Each step asserts the status it produces, so a failure points at that step instead of
        // surfacing later in the batch.
        ASSERT_EQ(status(), QStringLiteral("API key saved successfully"));
        // Set before the browse click so the pick returns the output folder.
        harness_.dialogs->folder_answer = QString::fromStdString(output_.path().string());
        QTest::mouseClick(panel->folder_picker->browse_button, Qt::LeftButton);
        ASSERT_EQ(status(), QStringLiteral("Output folder selected"));
        auto* button = panel->create_button->button;
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        // Checked right after the click: the batch has started but not ended, so every later check
        // has to wait.
        ASSERT_TRUE(window_->is_generating());
    }

    QString status() const { return window_->settings_panel->create_button->status_label->text(); }
    QString button_text() const { return window_->settings_panel->create_button->button->text(); }
    // QTest::qWaitFor pumps Qt events while it polls, so results from the batch reach the window.
    // It returns false on timeout, which ASSERT_TRUE turns into a failure.
    bool wait_for(const std::function<bool()>& done, int ms = BATCH_WAIT_MS) {
        return QTest::qWaitFor(done, ms);
    }

    test::WindowHarness harness_;
    StandInServer server_;
    test::TempFolder output_;
    std::unique_ptr<ui::MainWindow> window_;
    const std::string png_ = test::fake_png(8192);
    // Both success bodies carry png_ in base64, so each saved file must equal png_ byte for byte.
    const Json images_answer_ = {{"data", {{{"b64_json", test::base64_encode(png_)}}}}};
    const Json chat_answer_ = {
        {"choices",
         {{{"message",
            {{"images",
              {{{"image_url",
                 {{"url", "data:image/png;base64," + test::base64_encode(png_)}}}}}}}}}}}};
};

TEST_F(WindowEndToEnd, FullSuccessSavesEveryImageAndReturnsToIdle) {
    server_.set_default(IMAGES_PATH, ScriptedAnswer::json(images_answer_));
    server_.set_default(CHAT_PATH, ScriptedAnswer::json(chat_answer_));

    create_pack(QStringLiteral("A red fox in snow\n\nA lighthouse at dusk"));

    ASSERT_TRUE(wait_for([&] { return button_text() == ui::COMPLETED_TEXT; }));
    EXPECT_EQ(status(), QStringLiteral("Image Pack created successfully!"));
    const auto files = pngs_in(output_.path());
    ASSERT_EQ(files.size(), 2u);
    for (const auto& file : files) {
        EXPECT_TRUE(test::read_bytes(file) == png_) << file;
    }
    const auto pack = files.front().parent_path();
    EXPECT_TRUE(std::filesystem::exists(pack / "metadata.json"));
    EXPECT_EQ(read_text(pack / "prompts.txt"), "A red fox in snow\n\nA lighthouse at dusk");
    // The key reached the service as saved.
    const auto requests = server_.requests();
    ASSERT_FALSE(requests.empty());
    // The first request carries the saved key as a Bearer token.
    EXPECT_EQ(requests.front().header("Authorization"), "Bearer sk-e2e-key");

    ASSERT_TRUE(wait_for([&] { return !window_->is_generating(); }));
    EXPECT_EQ(button_text(), ui::DEFAULT_TEXT);
    EXPECT_EQ(status(), QStringLiteral("Ready to generate"));
}

TEST_F(WindowEndToEnd, PartialFailureShowsTheSummaryAndKeepsTheSavedImage) {
    // Every request for the first image fails, the second succeeds.
    for (const char* path : {IMAGES_PATH, CHAT_PATH}) {
        for (int i = 0; i < 4; ++i) {
            server_.enqueue(path, ScriptedAnswer::text("<html>busy</html>", 503));
        }
    }
    server_.set_default(IMAGES_PATH, ScriptedAnswer::json(images_answer_));
    server_.set_default(CHAT_PATH, ScriptedAnswer::json(chat_answer_));

    create_pack(QStringLiteral("First\n\nSecond"));

    ASSERT_TRUE(wait_for([&] { return button_text() == ui::COMPLETED_TEXT; }));
    // Summary format: prompt number, variation, the user-facing message, an em dash, then the
    // prompt in quotes.
    EXPECT_EQ(status(), QStringLiteral("Prompt 1 failed (variation 1): Server unavailable. Please "
                                       "try again later. \u2014 \"First\""));
    const auto files = pngs_in(output_.path());
    ASSERT_EQ(files.size(), 1u);
    // The only saved file is named image_002.png, so numbering follows the prompt's position, not
    // how many images were saved.
    EXPECT_EQ(files[0].filename(), "image_002.png");
    EXPECT_TRUE(test::read_bytes(files[0]) == png_);
    const Json metadata = loads_json(read_text(files[0].parent_path() / "metadata.json"));
    EXPECT_FALSE(metadata.empty());
    ASSERT_TRUE(wait_for([&] { return !window_->is_generating(); }));
}

// Even with every request failing, the batch ends in the completed state. The status starts with
// "No images were generated.", nothing is saved, and the open button stays enabled.
TEST_F(WindowEndToEnd, AllFailedStillCompletesWithNoImages) {
    server_.set_default(IMAGES_PATH, ScriptedAnswer::text("<html>down</html>", 502));
    server_.set_default(CHAT_PATH, ScriptedAnswer::text("<html>down</html>", 502));

    create_pack(QStringLiteral("Only prompt"));

    ASSERT_TRUE(wait_for([&] { return button_text() == ui::COMPLETED_TEXT; }));
    EXPECT_TRUE(status().startsWith(QStringLiteral("No images were generated. Prompt 1 failed")))
        << status().toStdString();
    EXPECT_TRUE(pngs_in(output_.path()).empty());
    EXPECT_TRUE(window_->settings_panel->folder_picker->open_button->isEnabled());
    ASSERT_TRUE(wait_for([&] { return !window_->is_generating(); }));
}

// A 401 stops the batch instead of completing it. The button returns to DEFAULT_TEXT without
// COMPLETED_TEXT, and only one request is ever sent, so the second prompt never goes out and no
// image is written.
TEST_F(WindowEndToEnd, RejectedKeyShowsInvalidKeyAndLeavesNoPack) {
    const ScriptedAnswer rejected =
        ScriptedAnswer::json({{"error", {{"message", "Invalid API key"}}}}, 401);
    server_.set_default(IMAGES_PATH, rejected);
    server_.set_default(CHAT_PATH, rejected);

    create_pack(QStringLiteral("A\n\nB"));

    ASSERT_TRUE(wait_for([&] { return !window_->is_generating(); }));
    EXPECT_EQ(status(), QString::fromUtf8("❌ Invalid API Key"));
    EXPECT_EQ(button_text(), ui::DEFAULT_TEXT);
    EXPECT_TRUE(window_->settings_panel->create_button->is_enabled());
    EXPECT_TRUE(pngs_in(output_.path()).empty());
    EXPECT_EQ(server_.requests().size(), 1u);
}

// The real program's close path while a request is stalled: the process ends at once with
// exit code 0, and every image saved before the close is complete.
TEST(ProgramClose, ClosingDuringABatchEndsAtOnceAndKeepsSavedImages) {
    // Two successes are queued on each path before the stall default, enough for the two images
    // the final check expects.
    StandInServer server;
    // The comparison below reads each 200000-byte file in full, so a file only partly written
    // fails it.
    const std::string png = test::fake_png(200000);
    const Json answer = {{"data", {{{"b64_json", test::base64_encode(png)}}}}};
    const Json chat = {
        {"choices",
         {{{"message",
            {{"images",
              {{{"image_url",
                 {{"url", "data:image/png;base64," + test::base64_encode(png)}}}}}}}}}}}};
    for (int i = 0; i < 2; ++i) {
        server.enqueue(IMAGES_PATH, ScriptedAnswer::json(answer));
        server.enqueue(CHAT_PATH, ScriptedAnswer::json(chat));
    }
    server.set_default(IMAGES_PATH, ScriptedAnswer::stall());
    server.set_default(CHAT_PATH, ScriptedAnswer::stall());
    test::TempFolder home;
    test::TempFolder output;

    QProcess program;
    // ORVANTA_CLOSE_APP holds the program's path at build time. The arguments are the server's
    // base URL, the extra CA file for its certificate, the home folder, the output folder, then
    // "5" and "2" as given.
    program.setProgram(QStringLiteral(ORVANTA_CLOSE_APP));
    const auto connection = server.connection();
    program.setArguments({QString::fromStdString(connection.base_url),
                          QString::fromStdString(connection.extra_ca_file),
                          QString::fromStdString(home.path().string()),
                          QString::fromStdString(output.path().string()), QStringLiteral("5"),
                          QStringLiteral("2")});
    program.start();
    ASSERT_TRUE(program.waitForStarted());
    // The stalled third request never ends by itself: only the close can end the process.
    ASSERT_TRUE(program.waitForFinished(20000)) << "the program did not end after the close";
    const QString out = QString::fromLocal8Bit(program.readAllStandardOutput());
    const QString err = QString::fromLocal8Bit(program.readAllStandardError());
    // A normal exit with code 0, "closing" on stdout, and no sanitizer report on stderr.
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << err.toStdString();
    EXPECT_EQ(program.exitCode(), 0) << err.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("closing"))) << out.toStdString();
    EXPECT_FALSE(err.contains(QStringLiteral("Sanitizer"))) << err.toStdString();

    const auto files = pngs_in(output.path());
    ASSERT_EQ(files.size(), 2u);
    for (const auto& file : files) {
        EXPECT_TRUE(test::read_bytes(file) == png) << file;
    }
    // The pack was held while its batch ran; the lock's file goes with the process, so a later
    // "Retry failed" or `resume` finds no leftover in it.
    const auto pack = files.front().parent_path();
    EXPECT_FALSE(std::filesystem::exists(pack / PACK_LOCK_FILE_NAME));
    // The placement was saved on the way out.
    const Json settings = loads_json(read_text(home.path() / ".orvanta" / "settings.json"));
    EXPECT_TRUE(settings.contains("window_geometry"));
}

}  // namespace
}  // namespace orvanta
