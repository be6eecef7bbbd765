#include "platform/folder_opener.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

namespace orvanta::platform {

OpenCommand folder_open_command(const QString& path) {
    // An absolute path never starts with "-", so the opener cannot take it for an option.
    const QString absolute = QFileInfo(path).absoluteFilePath();
#if defined(Q_OS_WIN)
    Q_UNUSED(absolute);
    return {};
#elif defined(Q_OS_MACOS)
    return {QStringLiteral("open"), {absolute}};
#else
    return {QStringLiteral("xdg-open"), {absolute}};
#endif
}

bool DesktopFolderOpener::is_existing_folder(const QString& path) const {
    return !path.isEmpty() && QFileInfo(path).isDir();
}

void DesktopFolderOpener::open_file(const QString& path) {
    // The desktop opens a file by its type the same way it opens a folder.
    open_folder(path);
}

void DesktopFolderOpener::open_folder(const QString& path) {
    const OpenCommand command = folder_open_command(path);
    if (command.program.isEmpty()) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
        return;
    }
    // Started directly, never through a shell, and not waited for.
    QProcess::startDetached(command.program, command.arguments);
}

}  // namespace orvanta::platform
