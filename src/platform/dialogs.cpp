#include "platform/dialogs.h"

#include <QFileDialog>

namespace orvanta::platform {

QString NativeFileDialogs::choose_folder(QWidget* owner, const QString& title) {
    // No starting folder: the platform dialog's own default applies.
    return QFileDialog::getExistingDirectory(owner, title, QString(), QFileDialog::ShowDirsOnly);
}

QString NativeFileDialogs::choose_open_file(QWidget* owner, const QString& title,
                                            const QString& filter) {
    return QFileDialog::getOpenFileName(owner, title, QString(), filter);
}

}  // namespace orvanta::platform
