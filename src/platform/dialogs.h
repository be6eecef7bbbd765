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

// The application's small modal message windows behind an interface, for the same reason:
// tests answer them instead of running a nested event loop.
class MessageDialogs {
  public:
    virtual ~MessageDialogs() = default;
    // Shows `message` with an "OK" button over `owner`; returns once the window is closed.
    virtual void show_error(QWidget* owner, const QString& title, const QString& message) = 0;
    // Asks `question` over `owner` with "Cancel" and a confirming button labelled
    // `confirm_text`; true only when the confirming button was pressed.
    virtual bool confirm(QWidget* owner, const QString& title, const QString& question,
                         const QString& confirm_text) = 0;
};

class NativeFileDialogs final : public FileDialogs {
  public:
    QString choose_folder(QWidget* owner, const QString& title) override;
    QString choose_open_file(QWidget* owner, const QString& title, const QString& filter) override;
};

}  // namespace orvanta::platform
