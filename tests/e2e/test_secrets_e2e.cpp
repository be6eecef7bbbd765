// The API key stays secret through a whole run: typed and saved in the window, sent to the
// local stand-in service for a batch with successes and failures, the window closed. Neither
// the console (standard output and standard error) nor any file under the home folder (the
// settings, the pack with its metadata) holds the key afterwards.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "core/providers/adapters/openai.h"
#include "core/providers/adapters/openrouter.h"
#include "support/log_capture.h"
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
namespace fs = std::filesystem;

constexpr const char* IMAGES_PATH = "/api/v1/images";
constexpr const char* CHAT_PATH = "/api/v1/chat/completions";
// Distinct enough that no other text contains it by chance.
constexpr const char* API_KEY = "sk-or-v1-Q7secretZ9k2VfX4mLp0";
// The key's tail alone: a log line that shortens the key must not show it either.
constexpr const char* KEY_TAIL = "Z9k2VfX4mLp0";

// Every regular file below `folder` whose bytes contain `needle`.
std::vector<fs::path> files_containing(const fs::path& folder, const std::string& needle) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file() &&
            test::read_bytes(entry.path()).find(needle) != std::string::npos) {
            found.push_back(entry.path());
        }
    }
    return found;
}

TEST(SecretKey, AWholeRunLeavesTheKeyInNoConsoleLineAndNoFile) {
    test::StandInServer server;
    const std::string png = test::fake_png(4096);
    const Json images = {{"data", {{{"b64_json", test::base64_encode(png)}}}}};
    const Json chat = {
        {"choices",
         {{{"message",
            {{"images",
              {{{"image_url",
                 {{"url", "data:image/png;base64," + test::base64_encode(png)}}}}}}}}}}}};
    // Prompt 1 succeeds; prompt 2 meets JSON server errors, prompt 3 HTML ones, so failure
    // lines and failure records are written too.
    for (const auto& [path, answer] :
         {std::pair{IMAGES_PATH, images}, std::pair{CHAT_PATH, chat}}) {
        server.enqueue(path, ScriptedAnswer::json(answer));
        for (int i = 0; i < 4; ++i) {
            server.enqueue(
                path, ScriptedAnswer::json({{"error", {{"message", "Model overloaded"}}}}, 500));
        }
        server.set_default(path,
                           ScriptedAnswer::text("<html><body>Bad gateway</body></html>", 502));
    }

    test::WindowHarness harness;
    ASSERT_TRUE(harness.home.isValid());
    const fs::path home = harness.home_path();
    const fs::path output = home / "Pictures" / "packs";
    fs::create_directories(output);

    test::LogCapture console;
    testing::internal::CaptureStderr();
    {
        ui::WindowServices services = harness.services();
        services.providers = std::make_shared<const ProviderRegistry>(ProviderRegistry{
            {"OpenRouter", providers::openrouter::adapter(server.connection(2000ms))},
            {"OpenAI", providers::openai::adapter(server.connection(2000ms))},
        });
        auto window = std::make_unique<ui::MainWindow>(std::move(services));
        window->show();
        auto* panel = window->settings_panel;
        window->prompt_input->set_prompts_text(QStringLiteral("Fox\n\nLighthouse\n\nHarbour"));
        QTest::keyClicks(panel->api_key->entry, QString::fromLatin1(API_KEY));
        QTest::mouseClick(panel->api_key->save_button, Qt::LeftButton);
        harness.dialogs->folder_answer = QString::fromStdString(output.string());
        QTest::mouseClick(panel->folder_picker->browse_button, Qt::LeftButton);
        auto* button = panel->create_button->button;
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        ASSERT_TRUE(window->is_generating());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !window->is_generating(); }, 60000));
        window->close();
    }
    const std::string err = testing::internal::GetCapturedStderr();
    const std::string out = console.text();

    // The run did what it should: the key went out, an image was saved, failures were logged.
    const auto requests = server.requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.front().header("Authorization"), std::string("Bearer ") + API_KEY);
    EXPECT_EQ(harness.credentials->read_key(), std::optional<std::string>(API_KEY));
    EXPECT_EQ(files_containing(output, png).size(), 1u);
    EXPECT_NE(out.find("Model overloaded"), std::string::npos) << out;

    for (const char* secret : {API_KEY, KEY_TAIL}) {
        EXPECT_EQ(out.find(secret), std::string::npos) << "standard output:\n" << out;
        EXPECT_EQ(err.find(secret), std::string::npos) << "standard error:\n" << err;
        for (const auto& file : files_containing(home, secret)) {
            ADD_FAILURE() << file << " holds the key";
        }
    }
}

}  // namespace
}  // namespace orvanta
