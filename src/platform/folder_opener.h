#pragma once

#include <QString>
#include <QStringList>

namespace orvanta::platform {

// Asks the file system about a folder and hands a folder to the desktop's file manager, or a
// file to its default viewer.
// Sections receive one of these instead of touching the file system themselves, and tests
// pass a stand-in.
class FolderOpener {
  public:
    virtual ~FolderOpener() = default;
    virtual bool is_existing_folder(const QString& path) const = 0;
    // Starts the file manager on the folder without waiting for it; failures are ignored.
    virtual void open_folder(const QString& path) = 0;
    // Starts the desktop's default viewer on the file, in the same way.
    virtual void open_file(const QString& path) = 0;
};

// The program and arguments that open a folder or a file on this desktop (on Linux: xdg-open
// with the absolute path as its only argument). Empty program: the platform opens them
// through its shell instead (Windows).
struct OpenCommand {
    QString program;
    QStringList arguments;
};
OpenCommand folder_open_command(const QString& path);

class DesktopFolderOpener final : public FolderOpener {
  public:
    bool is_existing_folder(const QString& path) const override;
    void open_folder(const QString& path) override;
    void open_file(const QString& path) override;
};

}  // namespace orvanta::platform
