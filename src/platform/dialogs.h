#pragma once

#include <QString>

class QWidget;

namespace orvanta::platform {

// The native file dialogs behind a small interface, so sections can be driven in tests with
// pre-answered choices instead of modal dialogs.
class FileDialogs {
  public:
    virtual ~FileDialogs() = default;
    // The chosen folder, or an empty text when the dialog was cancelled.
    virtual QString choose_folder(QWidget* owner, const QString& title) = 0;
    // The chosen file, or an empty text when the dialog was cancelled.
    virtual QString choose_open_file(QWidget* owner, const QString& title,
                                     const QString& filter) = 0;
};

class NativeFileDialogs final : public FileDialogs {
  public:
    QString choose_folder(QWidget* owner, const QString& title) override;
    QString choose_open_file(QWidget* owner, const QString& title, const QString& filter) override;
};

}  // namespace orvanta::platform
