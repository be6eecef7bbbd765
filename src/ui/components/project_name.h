#pragma once

#include <functional>

#include <QFrame>
#include <QString>

class QLabel;
class QLineEdit;

namespace orvanta::ui {

// "Project Name": a one-line entry whose trimmed text names the pack's project folder.
// Every key released in it and every loss of focus reports the trimmed text.
class ProjectNameSection : public QFrame {
    Q_OBJECT
  public:
    using ChangeCallback = std::function<void(const QString&)>;

    explicit ProjectNameSection(QWidget* parent, ChangeCallback on_change = {});

    // The text without whitespace at either end; empty for an empty field.
    QString get_project_name() const;
    // Replaces the text. No callback: loading a saved name is not a user's change.
    void set_project_name(const QString& name);

    QLabel* label = nullptr;
    QLineEdit* entry = nullptr;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void _notify_change();

    ChangeCallback _on_change;
};

}  // namespace orvanta::ui
