// The image options as a user sets them in the window, down to the request bodies the real
// clients send to the local HTTPS stand-in: chosen in the dialog, saved, read again by the next
// window, sent to a model that takes them, never to one that answers through chat, and a
// transparent JPEG stopped before any request.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "core/providers/adapters/openai.h"
#include "core/providers/adapters/openrouter.h"
#include "core/text/json_text.h"
#include "core/text/text_encoding.h"
#include "support/stand_in_server.h"
#include "support/temp_folder.h"
#include "support/test_data.h"
#include "ui/components/api_key.h"
#include "ui/components/create_button.h"
#include "ui/components/image_options_dialog.h"
#include "ui/components/prompt_input.h"
#include "ui/components/settings_panel.h"
#include "ui/components/variations.h"
#include "ui/main_window.h"
#include "ui/window_fixture.h"

namespace orvanta {
namespace {

using namespace std::chrono_literals;
using test::ScriptedAnswer;

constexpr const char* IMAGES_PATH = "/api/v1/images";
constexpr const char* CHAT_PATH = "/api/v1/chat/completions";
// Upper bound for one batch; the wait ends as soon as generation stops.
constexpr int BATCH_WAIT_MS = 30000;

class WindowImageOptions : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(harness_.home.isValid());
        const std::string png = test::fake_png(4096);
        // Both endpoints answer every request with the same fake PNG, the image endpoint as
        // b64_json data and chat as a data URL, so a batch completes whichever endpoint the model
        // uses.
        server_.set_default(
            IMAGES_PATH,
            ScriptedAnswer::json({{"data", {{{"b64_json", test::base64_encode(png)}}}}}));
        server_.set_default(
            CHAT_PATH,
            ScriptedAnswer::json({{"choices",
                                   {{{"message",
                                      {{"images",
                                        {{{"image_url",
                                           {{"url", "data:image/png;base64," +
                                                        test::base64_encode(png)}}}}}}}}}}}}));
    }
    void TearDown() override { window_.reset(); }

    // output_folder is always overwritten with the test's temporary folder, and the settings
    // file's directory is created first in case it does not exist.
    void save_settings(Json document) {
        document["output_folder"] = output_.path().string();
        std::filesystem::create_directories(harness_.settings_file().parent_path());
        write_text(harness_.settings_file(), dumps_json(document, 2));
    }
    void open_window() {
        // Any earlier window goes first, so only one MainWindow exists at a time and the new one
        // reads the settings as saved so far.
        window_.reset();
        ui::WindowServices services = harness_.services();
        services.providers = std::make_shared<const ProviderRegistry>(ProviderRegistry{
            {"OpenRouter", providers::openrouter::adapter(server_.connection(5000ms))},
            {"OpenAI", providers::openai::adapter(server_.connection(5000ms))},
        });
        window_ = std::make_unique<ui::MainWindow>(std::move(services));
        window_->show();
        window_->settings_panel->api_key->set_api_key(QStringLiteral("sk-e2e-key"));
    }
    ui::ImageOptionsDialog* open_dialog() {
        click(window_->settings_panel->variations->image_options_button);
        // The click opens the dialog as a child of the window; findChild returns null if there is
        // none, which callers assert against.
        return window_->findChild<ui::ImageOptionsDialog*>();
    }
    void run_batch() {
        window_->prompt_input->set_prompts_text(QStringLiteral("A lighthouse at dusk"));
        click(window_->settings_panel->create_button->button);
        // Generation must have started on the click itself; the status line in the failure message
        // says why it did not. An ASSERT here returns only from this helper.
        ASSERT_TRUE(window_->is_generating()) << status().toStdString();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !window_->is_generating(); }, BATCH_WAIT_MS));
    }
    static void click(QPushButton* button) {
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    }
    static void choose(QComboBox* box, const char* value) {
        // findData gives -1 for an unknown value, which would clear the box instead of failing.
        box->setCurrentIndex(box->findData(QString::fromLatin1(value)));
    }
    QString status() const { return window_->settings_panel->create_button->status_label->text(); }
    // The body of the latest request to `path`.
    Json last_body(const char* path) const {
        const auto requests = server_.requests_to(path);
        // A null Json when nothing reached the path, so is_object checks catch a missing request.
        return requests.empty() ? Json() : requests.back().json();
    }

    test::WindowHarness harness_;
    test::StandInServer server_;
    test::TempFolder output_;
    std::unique_ptr<ui::MainWindow> window_;
};

// One batch at the defaults gives the baseline body, one after choosing transparent, webp and high
// must add exactly those three members, and a fresh window must show and send them again.
TEST_F(WindowImageOptions, ChosenOptionsAreSentAndReadAgainByTheNextWindow) {
    save_settings({{"ai_provider", "OpenRouter"}, {"ai_model", "SDXL"}});
    open_window();

    // At the defaults the body is what it always was.
    run_batch();
    const Json plain = last_body(IMAGES_PATH);
    ASSERT_TRUE(plain.is_object());
    for (const char* member : {"background", "output_format", "quality"}) {
        EXPECT_FALSE(plain.contains(member)) << member;
    }

    ui::ImageOptionsDialog* dialog = open_dialog();
    ASSERT_NE(dialog, nullptr);
    choose(dialog->background, "transparent");
    choose(dialog->format, "webp");
    choose(dialog->quality, "high");
    click(dialog->ok_button);
    run_batch();
    Json chosen = last_body(IMAGES_PATH);
    EXPECT_EQ(chosen["background"], "transparent");
    EXPECT_EQ(chosen["output_format"], "webp");
    EXPECT_EQ(chosen["quality"], "high");
    // Nothing else of the body changed.
    for (const char* member : {"background", "output_format", "quality"}) {
        // With the three chosen members removed the body must equal the baseline, so the options
        // touch nothing else.
        chosen.erase(member);
    }
    EXPECT_EQ(chosen, plain);

    // The next window starts from them, and sends them.
    open_window();
    dialog = open_dialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->background->currentData().toString(), QStringLiteral("transparent"));
    EXPECT_EQ(dialog->format->currentData().toString(), QStringLiteral("webp"));
    EXPECT_EQ(dialog->quality->currentData().toString(), QStringLiteral("high"));
    // Cancel keeps the options the window started with, so the batch still sends webp.
    click(dialog->cancel_button);
    run_batch();
    EXPECT_EQ(last_body(IMAGES_PATH)["output_format"], "webp");
}

// FLUX Dev with a saved opaque JPEG: the window marks the options unused, disables every box, and
// the single chat request carries none of them.
TEST_F(WindowImageOptions, AChatModelIsSentNoneOfThemAndShowsThemOutOfReach) {
    save_settings({{"ai_provider", "OpenRouter"},
                   {"ai_model", "FLUX Dev"},
                   {"image_output", {{"background", "opaque"}, {"format", "jpeg"}}}});
    open_window();
    QPushButton* button = window_->settings_panel->variations->image_options_button;
    EXPECT_EQ(button->text(), QStringLiteral("Image options (not used)"));
    EXPECT_TRUE(button->toolTip().startsWith(
        QStringLiteral("This model answers through chat, which takes no image options.")));

    ui::ImageOptionsDialog* dialog = open_dialog();
    ASSERT_NE(dialog, nullptr);
    for (QComboBox* box : {dialog->background, dialog->format, dialog->quality}) {
        EXPECT_FALSE(box->isEnabled()) << box->objectName().toStdString();
    }
    click(dialog->cancel_button);

    run_batch();
    ASSERT_EQ(server_.requests_to(CHAT_PATH).size(), 1u);
    EXPECT_TRUE(server_.requests_to(IMAGES_PATH).empty());
    const std::string body = server_.requests_to(CHAT_PATH).front().body;
    // The raw body is searched, so a value such as jpeg is caught under any member name.
    for (const char* word : {"background", "output_format", "opaque", "jpeg", "quality"}) {
        EXPECT_EQ(body.find(word), std::string::npos) << word << " in " << body;
    }
}

// A saved transparent background with JPEG output is refused at the click: no generation, the
// reason on the status line, no request to any path and no file in the output folder.
TEST_F(WindowImageOptions, ASavedTransparentJpegIsStoppedBeforeAnyRequest) {
    save_settings({{"ai_provider", "OpenAI"},
                   {"ai_model", "GPT-Image-1"},
                   {"image_output", {{"background", "transparent"}, {"format", "jpeg"}}}});
    open_window();
    window_->prompt_input->set_prompts_text(QStringLiteral("A lighthouse at dusk"));
    click(window_->settings_panel->create_button->button);

    EXPECT_FALSE(window_->is_generating());
    EXPECT_EQ(status(), QStringLiteral("A transparent background needs the png or webp format: "
                                       "JPEG has no transparency."));
    // Nothing was started that could still send one.
    EXPECT_TRUE(server_.requests().empty());
    EXPECT_TRUE(std::filesystem::is_empty(output_.path()));
}

}  // namespace
}  // namespace orvanta
