#pragma once

// A whole window whose image requests, model-list questions and credit questions all go to the
// local HTTPS stand-in, on a temporary home that a test fills first (settings, models.json, kept
// model lists, price memory). Every window installs its home's user models and kept lists in
// the process-wide catalogue; the catalogue is back to the built-in table after each test.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "core/catalogue/ai_providers.h"
#include "core/catalogue/live_models.h"
#include "core/providers/adapters/openai.h"
#include "core/providers/adapters/openrouter.h"
#include "core/settings/kept_model_lists.h"
#include "core/text/json_text.h"
#include "core/text/text_encoding.h"
#include "support/installed_live_models.h"
#include "support/installed_user_models.h"
#include "support/stand_in_server.h"
#include "support/temp_folder.h"
#include "support/test_data.h"
#include "ui/components/ai_model.h"
#include "ui/components/create_button.h"
#include "ui/components/settings_panel.h"
#include "ui/main_window.h"
#include "ui/window_fixture.h"

namespace orvanta::test {

inline constexpr const char* MODELS_PATH = "/api/v1/models";
inline constexpr const char* KEY_PATH = "/api/v1/key";
inline constexpr const char* IMAGES_PATH = "/api/v1/images";
inline constexpr const char* CHAT_PATH = "/api/v1/chat/completions";
// Generous: these waits end as soon as their condition holds.
inline constexpr int ANSWER_WAIT_MS = 20000;

// The OpenRouter built-ins' identifiers, in menu order.
inline const std::vector<std::pair<std::string, std::string>> BUILT_IN_OPENROUTER_IDS{
    {"FLUX Dev", "black-forest-labs/flux.2-pro"},
    {"FLUX Schnell", "black-forest-labs/flux.2-flex"},
    {"Recraft V3", "recraft-ai/recraft-v3"},
    {"GPT Image", "openai/gpt-5-image"},
    {"SDXL", "google/gemini-2.5-flash-image"},
    {"Gemini 3 Pro Image", "google/gemini-3-pro-image-preview"},
    {"Recraft V4.1", "recraft/recraft-v4.1"},
};

// One entry of OpenRouter's model list, in the shape the service answers with.
inline Json openrouter_entry(const std::string& id, const std::string& name) {
    return {{"id", id},
            {"name", name},
            {"created", 1763600000},
            {"architecture",
             {{"modality", "text->image"},
              {"input_modalities", Json::array({"text"})},
              {"output_modalities", Json::array({"image"})}}},
            {"pricing", {{"prompt", "0.000002"}, {"completion", "0.000012"}}}};
}

// OpenRouter's answer listing the built-ins whose identifiers are not in `left_out`, then
// `added` (id, name).
inline Json openrouter_list(const std::vector<std::string>& left_out,
                            const std::vector<std::pair<std::string, std::string>>& added = {}) {
    Json data = Json::array();
    for (const auto& [name, id] : BUILT_IN_OPENROUTER_IDS) {
        if (std::find(left_out.begin(), left_out.end(), id) == left_out.end()) {
            data.push_back(openrouter_entry(id, name));
        }
    }
    for (const auto& [id, name] : added) {
        data.push_back(openrouter_entry(id, name));
    }
    return {{"data", data}};
}

// The same list as kept on disk, fetched `age` ago.
inline LiveModelList kept_openrouter_list(
    const std::vector<std::string>& left_out, std::chrono::hours age,
    const std::vector<std::pair<std::string, std::string>>& added = {}) {
    LiveModelList list;
    list.fetched_at = std::chrono::system_clock::now() - age;
    for (const auto& [name, id] : BUILT_IN_OPENROUTER_IDS) {
        if (std::find(left_out.begin(), left_out.end(), id) == left_out.end()) {
            list.models.push_back({id, name, false, std::nullopt});
        }
    }
    for (const auto& [id, name] : added) {
        list.models.push_back({id, name, false, std::nullopt});
    }
    return list;
}

// The menu's shown texts, and the names behind them.
inline QStringList entries_of(const QComboBox* dropdown) {
    QStringList entries;
    for (int i = 0; i < dropdown->count(); ++i) {
        entries << dropdown->itemText(i);
    }
    return entries;
}

inline QStringList names_of(const QComboBox* dropdown) {
    QStringList names;
    for (int i = 0; i < dropdown->count(); ++i) {
        names << dropdown->itemData(i).toString();
    }
    return names;
}

class OfferWindowTest : public testing::Test {
  protected:
    OfferWindowTest() {
        const std::string b64 = base64_encode(png_);
        server_.set_default(IMAGES_PATH, ScriptedAnswer::json({{"data", {{{"b64_json", b64}}}}}));
        server_.set_default(
            CHAT_PATH,
            ScriptedAnswer::json(
                {{"choices",
                  {{{"message",
                     {{"images",
                       {{{"image_url", {{"url", "data:image/png;base64," + b64}}}}}}}}}}}}));
    }

    // Closes the window and starts over on a new, empty home (for tables of start-up cases).
    void new_home() {
        recorder_.reset();
        window_.reset();
        settled_.clear();
        credit_answers_ = 0;
        harness_ = std::make_unique<WindowHarness>();
        for (const std::string& service : PROVIDER_OPTIONS) {
            install_live_models(service, std::nullopt);
        }
    }

    std::filesystem::path settings_dir() const { return harness_->home_path() / ".orvanta"; }

    void write_home_file(const char* name, const std::string& text) const {
        std::filesystem::create_directories(settings_dir());
        write_bytes(settings_dir() / name, text);
    }

    // settings.json choosing `service` and `model`, with the output folder set.
    void write_settings(const std::string& service, const std::string& model) const {
        write_home_file("settings.json", Json{{"output_folder", output_.path().string()},
                                              {"ai_provider", service},
                                              {"ai_model", model}}
                                             .dump());
    }

    void keep_openrouter_list(const LiveModelList& list) const {
        keep_list(settings_dir(), "OpenRouter", list);
    }

    // Opens the window on the home as the test left it, everything pointed at the stand-in, and
    // waits until start-up is over (the stored key read).
    void open_window() {
        ui::WindowServices services = harness_->services();
        const ConnectionSettings connection = server_.connection(std::chrono::seconds(10));
        services.providers = std::make_shared<const ProviderRegistry>(ProviderRegistry{
            {"OpenRouter", providers::openrouter::adapter(connection)},
            {"OpenAI", providers::openai::adapter(connection)},
        });
        services.service_connection = [connection](const std::string&) { return connection; };
        window_ = std::make_unique<ui::MainWindow>(std::move(services));
        recorder_ = std::make_unique<StatusRecorder>(window_->settings_panel->create_button);
        QObject::connect(window_.get(), &ui::MainWindow::model_list_settled, recorder_.get(),
                         [this](const QString& service) { settled_ << service; });
        QObject::connect(window_.get(), &ui::MainWindow::credit_settled, recorder_.get(),
                         [this] { ++credit_answers_; });
        window_->show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return window_->is_stored_key_loaded(); }, 5000));
    }

    // Waits until no model list is being fetched for either service.
    bool lists_settled() {
        return QTest::qWaitFor(
            [&] {
                return !window_->is_model_list_fetching(QStringLiteral("OpenRouter")) &&
                       !window_->is_model_list_fetching(QStringLiteral("OpenAI"));
            },
            ANSWER_WAIT_MS);
    }

    QComboBox* model_dropdown() const { return window_->settings_panel->ai_model->dropdown; }
    QString status() const { return window_->settings_panel->create_button->status_label->text(); }
    Json saved_settings() const { return loads_json(read_text(harness_->settings_file())); }

    void click_create() {
        auto* button = window_->settings_panel->create_button->button;
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    }

    // No test leaves its user models or live lists to the next.
    InstalledUserModels user_models_;
    InstalledLiveModels live_models_;
    std::unique_ptr<WindowHarness> harness_ = std::make_unique<WindowHarness>();
    StandInServer server_;
    TempFolder output_;
    std::unique_ptr<ui::MainWindow> window_;
    std::unique_ptr<StatusRecorder> recorder_;
    // The services whose list fetch ended, in order.
    QStringList settled_;
    // Credit questions answered or failed.
    int credit_answers_ = 0;
    const std::string png_ = fake_png(4096);
};

}  // namespace orvanta::test
