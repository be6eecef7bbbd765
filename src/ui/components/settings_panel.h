#pragma once

#include <functional>
#include <memory>

#include <QFrame>
#include <QString>

class QAbstractItemModel;
class QGridLayout;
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
class GallerySection;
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
    // The refresh button beside the model dropdown.
    std::function<void()> on_refresh_models;
    // The "Image options" button in the variations' title line.
    std::function<void()> on_image_options;
    // The "References" button in the style's title line.
    std::function<void()> on_references;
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
    // first model. Each entry shows the catalogue's menu label (a model that a fresh list of
    // the service lacks is marked); the names are what is selected. No callback.
    void update_models_for_provider(const QString& provider, const QString& selected = {});
    // The same after the catalogue changed under a choice that stands: `selected` stays
    // selected even when the service no longer has it, as a marked entry after the others.
    // No callback.
    void refill_models_keeping(const QString& provider, const QString& selected);
    // The images the gallery shows (a GalleryModel; not owned). "Preview" is enabled while it
    // holds any.
    void set_gallery_model(QAbstractItemModel* model);
    // True while the form shows the gallery below the API key; false while "Preview" stands
    // in for it.
    bool gallery_shown() const;

    // Compact: closer rows and titles, for a window too short for the whole form otherwise.
    void set_compact(bool compact);
    bool is_compact() const { return _compact; }
    // How much taller the visible part of the form is than the sections need (negative: the
    // form scrolls by that much). The gallery needs no height of its own.
    int form_room() const;
    // Called whenever the visible part of the form has changed size, once its layout is done.
    void set_form_room_callback(std::function<void()> callback);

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
    // Below the API key, in the room the form does not need; hidden when there is not room
    // for one row of tiles.
    GallerySection* gallery_section = nullptr;
    QFrame* action_footer = nullptr;
    CreateButtonSection* create_button = nullptr;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // Shows the gallery where the form has room for it, else "Preview".
    void _fit_gallery();
    void _update_preview_available();

    int _row_gap() const;

    QGridLayout* _form_grid = nullptr;
    QGridLayout* _grid = nullptr;
    QAbstractItemModel* _gallery_model = nullptr;
    bool _compact = false;
    std::function<void()> _on_form_room;
};

}  // namespace orvanta::ui
