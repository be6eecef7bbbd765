#pragma once

#include <functional>

#include <QFrame>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace orvanta::ui {

// "API Key": a masked entry (every character shown as "•") and "Save API Key" beside it.
// Every key released in the entry and every loss of focus reports the trimmed key; the button
// hands the trimmed key over for saving.
class ApiKeySection : public QFrame {
    Q_OBJECT
  public:
    using KeyCallback = std::function<void(const QString&)>;

    explicit ApiKeySection(QWidget* parent, KeyCallback on_save = {}, KeyCallback on_change = {});

    // The entry's text without whitespace at either end.
    QString get_api_key() const;
    // Replaces the text, then reports the key like a change by the user.
    void set_api_key(const QString& key);

    QLabel* label = nullptr;
    QFrame* api_frame = nullptr;
    QLineEdit* api_entry = nullptr;
    // The same widget as api_entry.
    QLineEdit* entry = nullptr;
    QPushButton* save_button = nullptr;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    static constexpr int _SAVE_BUTTON_WIDTH = 160;

    void _save();
    void _notify_change();
    // Asks for the entry the width the row leaves beside the button and the gap.
    void _sync_entry_width();

    KeyCallback _on_save;
    KeyCallback _on_change;
    // Re-runs the width rule while the row has no width yet.
    QTimer* _width_repoll = nullptr;
};

}  // namespace orvanta::ui
