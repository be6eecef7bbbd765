#pragma once

#include <functional>
#include <memory>

#include <QFrame>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;

namespace orvanta::platform {
class FileDialogs;
class FolderOpener;
}  // namespace orvanta::platform

namespace orvanta::ui {

// The "Output Folder" row: a read-only view of the folder new packs go under, "Browse..." to
// choose another with the native dialog, and "Open Folder" for the most recent pack.
class FolderPickerSection : public QFrame {
    Q_OBJECT
  public:
    using ChangeCallback = std::function<void(const QString&)>;

    // Null dialogs or opener: the native dialog and the desktop's file manager.
    FolderPickerSection(QWidget* parent, ChangeCallback on_change = {},
                        std::shared_ptr<platform::FileDialogs> dialogs = nullptr,
                        std::shared_ptr<platform::FolderOpener> opener = nullptr);

    void set_folder(const QString& path, bool notify = true);
    void set_latest_pack(const QString& path);
    // "Retry failed (N)" beside "Open Folder", for a pack whose batch left N images failed;
    // a count of 0 hides it. `on_retry` runs on a click.
    void offer_retry(int failed);
    void set_retry_callback(std::function<void()> on_retry) { _on_retry = std::move(on_retry); }
    // "Preview", after the other buttons: shown where the window has no room for the gallery
    // beside the settings, enabled once there is a pack to preview. `on_preview` runs on a
    // click.
    void show_preview_button(bool shown);
    void set_preview_available(bool available);
    void set_preview_callback(std::function<void()> on_preview) {
        _on_preview = std::move(on_preview);
    }
    QString get_folder() const { return _folder_path; }

    QLabel* label = nullptr;
    QFrame* path_frame = nullptr;
    QLineEdit* path_entry = nullptr;
    QFrame* button_row = nullptr;
    QPushButton* browse_button = nullptr;
    QPushButton* open_button = nullptr;
    // Hidden unless a finished batch left images to retry.
    QPushButton* retry_button = nullptr;
    // Hidden while the gallery has room in the window itself.
    QPushButton* preview_button = nullptr;

  private:
    void _browse();
    void _scroll_path_to_end();
    void _update_open_button();
    void _open_folder();

    ChangeCallback _on_change;
    std::function<void()> _on_retry;
    std::function<void()> _on_preview;
    std::shared_ptr<platform::FileDialogs> _dialogs;
    std::shared_ptr<platform::FolderOpener> _opener;
    QString _folder_path;
    QString _latest_pack_path;
    bool _preview_styled = false;
};

}  // namespace orvanta::ui
