#pragma once

#include <functional>
#include <memory>

#include <QFrame>
#include <QString>

class QScrollArea;

namespace orvanta::platform {
class FileDialogs;
class FolderOpener;
}  // namespace orvanta::platform

namespace orvanta::ui {

class AiModelSection;
class AiProviderSection;
class ApiKeySection;
class AspectRatioSection;
class CreateButtonSection;
class FolderPickerSection;
class ProjectNameSection;
class StyleSection;
class VariationsSection;

// Where the panel sends the user's actions; every member is optional. With C++20 designated
// initializers a caller names only those it needs:
//   SettingsPanel(parent, {.on_ai_provider_change = ..., .on_create_pack = ...})
// Members must then be given in this order.
struct SettingsPanelCallbacks {
    std::function<void(const QString& provider)> on_ai_provider_change;
    std::function<void(const QString& model)> on_ai_model_change;
    std::function<void(const QString& style)> on_style_change;
    std::function<void(const QString& project_name)> on_project_name_change;
    std::function<void(const QString& aspect_ratio)> on_aspect_ratio_change;
    std::function<void(int variations)> on_variations_change;
    std::function<void(const QString& folder)> on_output_folder_change;
    std::function<void(const QString& api_key)> on_api_key_change;
    std::function<void(const QString& api_key)> on_save_api_key;
    std::function<void()> on_create_pack;
};

// The right-hand half of the window: a rounded panel with the two-column form of settings
// and, pinned to its bottom, the create button with its progress bar and status line.
//
// Construction reports the initial image size ("16:9") and then the initial variations (1)
// through their callbacks, before the constructor returns; no other callback fires.
class SettingsPanel : public QFrame {
    Q_OBJECT
  public:
    // Null dialogs or opener: the folder picker uses the native dialog and the desktop's file
    // manager.
    explicit SettingsPanel(QWidget* parent, SettingsPanelCallbacks callbacks = {},
                           std::shared_ptr<platform::FileDialogs> dialogs = nullptr,
                           std::shared_ptr<platform::FolderOpener> opener = nullptr);

    // Shows a status text in the status line under the create button.
    void set_status(const QString& message);
    // Fills the model dropdown with the service's models (the first service's models for a
    // name outside the catalogue) and selects `selected` when it is one of them, else the
    // first model. No callback.
    void update_models_for_provider(const QString& provider, const QString& selected = {});

    QFrame* form = nullptr;
    // Holds `form`; scrolls it only when the panel is too short for the whole form (a small
    // screen), so the footer stays whole and pinned to the bottom.
    QScrollArea* form_scroll = nullptr;
    AiProviderSection* ai_provider = nullptr;
    AiModelSection* ai_model = nullptr;
    StyleSection* style = nullptr;
    ProjectNameSection* project_name = nullptr;
    AspectRatioSection* aspect_ratio = nullptr;
    VariationsSection* variations = nullptr;
    FolderPickerSection* folder_picker = nullptr;
    ApiKeySection* api_key = nullptr;
    QFrame* action_footer = nullptr;
    CreateButtonSection* create_button = nullptr;
};

}  // namespace orvanta::ui
