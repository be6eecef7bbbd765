#pragma once

#include <functional>

#include <QFrame>
#include <QString>

class QLabel;
class QPushButton;
class QTimer;

namespace orvanta::ui {

inline const QString DEFAULT_TEXT = QString::fromUtf8("🚀 Create Image Pack");
inline const QString GENERATING_TEXT = QStringLiteral("Generating...");
inline const QString COMPLETED_TEXT = QString::fromUtf8("✓ Completed");

// The footer of the settings panel: the large create button, a percentage bar under it and a
// one-line status message with a coloured dot. It only shows what it is told.
class CreateButtonSection : public QFrame {
    Q_OBJECT
  public:
    using ClickCallback = std::function<void()>;

    explicit CreateButtonSection(QWidget* parent, ClickCallback on_click = {});

    void set_enabled(bool enabled);
    void set_generating();
    void set_generating_progress(int current, int total);
    void set_completed();
    void restore_default();
    void set_status(const QString& message);
    void set_progress(int current, int total);
    void animate_progress_to(double target, int steps = 16, int interval_ms = 20);
    void reset_progress();

    bool is_enabled() const { return _enabled; }
    double progress_value() const { return _progress_value; }
    bool animation_pending() const;
    // The button's face colour now (apart from hovering), as "#RRGGBB".
    QString button_fill() const { return QString::fromLatin1(_fill); }

    QPushButton* button = nullptr;
    QFrame* progress_track = nullptr;
    QFrame* progress_fill = nullptr;
    QLabel* progress_label = nullptr;
    QFrame* status_row = nullptr;
    QFrame* status_dot = nullptr;
    QLabel* status_label = nullptr;

  Q_SIGNALS:
    // Emitted every time the bar draws a value, for observers such as tests.
    void progress_rendered(double value);
    // Emitted every time the status line is given a message, for observers such as tests.
    void status_shown(const QString& message);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void _render_progress(double value);
    void _apply_enabled_style(const char* fill);
    void _apply_disabled_style();
    void _set_button_text(const QString& text);
    void _layout_progress();
    void _animation_tick();
    void _on_press();
    void _on_release();

    ClickCallback _on_click;
    bool _enabled = false;
    double _progress_value = 0.0;
    const char* _fill = nullptr;

    // The pending tick of the running animation (the timer is active while one is pending).
    QTimer* _animation_id = nullptr;
    double _animation_start = 0.0;
    double _animation_target = 0.0;
    int _animation_step = 0;
    int _animation_steps = 16;
};

}  // namespace orvanta::ui
