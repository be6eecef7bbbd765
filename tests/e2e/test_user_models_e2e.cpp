// The user's models file through the whole window: its models follow the built-in ones in the
// model menu, a saved or picked user model reaches the local HTTPS stand-in with its identifier
// at its endpoint, and a faulty file is named on the console and the status line while the
// built-in menu stays.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "core/providers/adapters/openai.h"
#include "core/providers/adapters/openrouter.h"
#include "core/text/json_text.h"
#include "core/text/text_encoding.h"
#include "support/installed_user_models.h"
#include "support/log_capture.h"
#include "support/stand_in_server.h"
#include "support/temp_folder.h"
#include "support/test_data.h"
#include "ui/components/ai_model.h"
#include "ui/components/api_key.h"
#include "ui/components/create_button.h"
#include "ui/components/prompt_input.h"
#include "ui/components/settings_panel.h"
#include "ui/main_window.h"
#include "ui/theme.h"
#include "ui/window_fixture.h"

namespace orvanta {
namespace {

using namespace std::chrono_literals;
using test::ScriptedAnswer;

// Upper bound in milliseconds for one whole batch, passed to QTest::qWaitFor, so a window that
// never finishes fails the test instead of hanging it.
constexpr int BATCH_WAIT_MS = 30000;

// The OpenRouter menu in order when there is no user file. Tests compare whole lists, so user
// models must come after these seven, and a user entry reusing one of these names must not add a
// line.
const QStringList BUILT_IN_OPENROUTER{"FLUX Dev", "FLUX Schnell",       "Recraft V3",  "GPT Image",
                                      "SDXL",     "Gemini 3 Pro Image", "Recraft V4.1"};

// Collects the combo box texts in index order, so one EXPECT_EQ checks both the entries and their
// order.
QStringList entries_of(const QComboBox* dropdown) {
    QStringList entries;
    for (int i = 0; i < dropdown->count(); ++i) {
        entries << dropdown->itemText(i);
    }
    return entries;
}

class WindowUserModels : public testing::Test {
  protected:
    // Scripts both OpenRouter paths once for the whole fixture, so each request in each case
    // succeeds with an image built from png_. Cases then differ only in the path hit and the
    // "model" field sent. png_ is initialised before this body runs, so it can be encoded here.
    WindowUserModels() {
        const std::string b64 = test::base64_encode(png_);
        server_.set_default("/api/v1/images",
                            ScriptedAnswer::json({{"data", {{{"b64_json", b64}}}}}));
        server_.set_default(
            "/api/v1/chat/completions",
            ScriptedAnswer::json(
                {{"choices",
                  {{{"message",
                     {{"images",
                       {{{"image_url", {{"url", "data:image/png;base64," + b64}}}}}}}}}}}}));
    }

    // A window on `harness`'s home, its adapters pointed at the stand-in.
    std::unique_ptr<ui::MainWindow> open_window(test::WindowHarness& harness) {
        ui::WindowServices services = harness.services();
        // Real adapters whose connections point at the local server with a 5000 ms timeout replace
        // the harness's providers; both provider names are registered.
        services.providers = std::make_shared<const ProviderRegistry>(ProviderRegistry{
            {"OpenRouter", providers::openrouter::adapter(server_.connection(5000ms))},
            {"OpenAI", providers::openai::adapter(server_.connection(5000ms))},
        });
        auto window = std::make_unique<ui::MainWindow>(std::move(services));
        window->show();
        return window;
    }

    // Creates the .orvanta folder first so the file's folder exists. It must run before
    // open_window, because the window reads these files while it is built.
    static void write_home_file(const test::WindowHarness& harness, const char* name,
                                const std::string& text) {
        std::filesystem::create_directories(harness.home_path() / ".orvanta");
        test::write_bytes(harness.home_path() / ".orvanta" / name, text);
    }

    test::StandInServer server_;
    // The folder each case writes into settings.json as output_folder; it is shared by every loop
    // case in a test.
    test::TempFolder output_;
    const std::string png_ = test::fake_png(4096);
    // Every window installs its home's models; the built-in catalogue is back afterwards.
    test::InstalledUserModels restore_;
};

// Three cases, each with a fresh harness and window: a user model picked from the menu, a saved
// user model restored at start, and a user entry named like a built-in one. Each case checks the
// id sent, the path hit and the name written back to settings.
TEST_F(WindowUserModels, ChosenUserModelReachesTheServiceWithItsIdAndEndpoint) {
    const struct {
        const char* what;
        // Saved by an earlier run; empty: the window starts with the first model.
        const char* saved;
        // Picked from the menu; empty: the saved one is used.
        const char* picked;
        // sent is the "model" value the request must carry; path is where the endpoint field
        // leads: "images" to /api/v1/images, "chat" to /api/v1/chat/completions, and no endpoint
        // to /api/v1/images, as the SDXL case shows.
        const char* sent;
        const char* path;
    } cases[] = {
        {"picked, images endpoint", "", "Recraft V4", "recraft/recraft-v4", "/api/v1/images"},
        {"saved, chat endpoint", "Banana", "", "google/nano-banana", "/api/v1/chat/completions"},
        {"built-in name redefined", "", "SDXL", "stability/sdxl-next", "/api/v1/images"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::WindowHarness harness;
        // The SDXL entry has no endpoint and reuses a built-in name. The expected menu below is
        // still the seven built-ins plus two, so this entry redefines SDXL instead of adding a
        // line.
        write_home_file(harness, "models.json", R"({"OpenRouter": [
            {"name": "Recraft V4", "id": "recraft/recraft-v4", "endpoint": "images"},
            {"name": "Banana", "id": "google/nano-banana", "endpoint": "chat"},
            {"name": "SDXL", "id": "stability/sdxl-next"}]})");
        // For picked cases ai_model is saved as an empty string, so the window starts on its first
        // model.
        write_home_file(harness, "settings.json",
                        Json{{"output_folder", output_.path().string()},
                             {"ai_provider", "OpenRouter"},
                             {"ai_model", c.saved}}
                            .dump());
        auto window = open_window(harness);
        QComboBox* dropdown = window->settings_panel->ai_model->dropdown;
        const QStringList expected = BUILT_IN_OPENROUTER + QStringList{"Recraft V4", "Banana"};
        EXPECT_EQ(entries_of(dropdown), expected);
        // Qt emits activated only for user interaction, never for setCurrentIndex, so the signal
        // is emitted by hand to match a real pick.
        if (*c.picked != '\0') {
            const int index = dropdown->findText(QString::fromUtf8(c.picked));
            ASSERT_GE(index, 0);
            dropdown->setCurrentIndex(index);
            Q_EMIT dropdown->activated(index);
        }
        // In the saved case the expected text is "Banana", so the saved name alone must select
        // that model at start.
        const std::string chosen = *c.picked != '\0' ? c.picked : c.saved;
        EXPECT_EQ(dropdown->currentText().toStdString(), chosen);
        // The server outlives the loop's cases, so earlier requests are counted first. The check
        // below then proves this click sent exactly one request.
        const std::size_t before = server_.requests_to(c.path).size();

        window->prompt_input->set_prompts_text(QStringLiteral("A red fox"));
        // The key is only typed, never saved. The ASSERT below shows a filled field is enough for
        // the click to start a batch.
        QTest::keyClicks(window->settings_panel->api_key->entry, QStringLiteral("sk-user-models"));
        auto* button = window->settings_panel->create_button->button;
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        ASSERT_TRUE(window->is_generating());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !window->is_generating(); }, BATCH_WAIT_MS));

        const auto requests = server_.requests_to(c.path);
        ASSERT_EQ(requests.size(), before + 1);
        EXPECT_EQ(requests.back().json()["model"], c.sent);
        // Read after the batch ends, so by then the chosen name has been written to settings.json.
        EXPECT_EQ(loads_json(read_text(harness.settings_file()))["ai_model"], chosen);
    }
}

// An entry without "id" makes the whole file ignored. The console line gives the file's full path
// and the entry number counted from 1, and the menu is exactly the built-in list.
TEST_F(WindowUserModels, IgnoredFileIsNamedOnTheConsoleAndTheMenuKeepsTheBuiltInModels) {
    test::WindowHarness harness;
    write_home_file(harness, "models.json", R"({"OpenRouter": [{"name": "Recraft V4"}]})");
    const std::string file = (harness.home_path() / ".orvanta" / "models.json").string();

    // Created before the window, so lines logged while the window is built are captured.
    test::LogCapture log;
    auto window = open_window(harness);

    EXPECT_TRUE(log.has_line("[Models] " + file + " ignored: OpenRouter entry 1 has no \"id\"."))
        << log.text();
    EXPECT_EQ(entries_of(window->settings_panel->ai_model->dropdown), BUILT_IN_OPENROUTER);
}

// The notice set while the window is built must outlast the asynchronous stored-key load, whether
// the key fills the field or not. It gives way at the user's first edit.
TEST_F(WindowUserModels, IgnoredFileIsNamedOnTheStatusLineUntilTheUserActs) {
    const struct {
        const char* what;
        const char* stored_key;
    } cases[] = {
        {"a stored key filled in after the first paint", "sk-stored"},
        {"no stored key", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::WindowHarness harness;
        if (*c.stored_key != '\0') {
            harness.credentials->key = c.stored_key;
        }
        write_home_file(harness, "models.json", R"({"OpenRouter": [{"name": "Recraft V4"}]})");
        auto window = open_window(harness);
        QLabel* status = window->settings_panel->create_button->status_label;
        const QString notice =
            QStringLiteral("Error in models.json (ignored): OpenRouter entry 1 has no \"id\".");
        EXPECT_EQ(status->text(), notice);
        // Start-up goes on (the stored key is read and fills the field) and the notice stays.
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->is_stored_key_loaded(); }, 5000));
        EXPECT_EQ(window->settings_panel->api_key->get_api_key().toStdString(), c.stored_key);
        EXPECT_EQ(status->text(), notice);
        // While the notice shows, the dot keeps the waiting colour.
        EXPECT_EQ(window->settings_panel->create_button->status_dot->property("dot_color"),
                  QString::fromLatin1(theme::STATUS_DOT_WAITING));
        // What the user does next has the status line as usual.
        window->prompt_input->set_prompts_text(QStringLiteral("A red fox"));
        EXPECT_NE(status->text(), notice);
    }
}

// Neither a valid file nor a missing one sets a notice, so with no key the status is the usual
// start-up text.
TEST_F(WindowUserModels, GoodOrAbsentFileLeavesTheUsualStartUpStatus) {
    for (const bool with_file : {true, false}) {
        SCOPED_TRACE(with_file ? "a good file" : "no file");
        test::WindowHarness harness;
        if (with_file) {
            write_home_file(harness, "models.json",
                            R"({"OpenRouter": [{"name": "Recraft V4", "id": "recraft/v4"}]})");
        }
        auto window = open_window(harness);
        EXPECT_EQ(window->settings_panel->create_button->status_label->text(),
                  QStringLiteral("Waiting for API key"));
    }
}

}  // namespace
}  // namespace orvanta
