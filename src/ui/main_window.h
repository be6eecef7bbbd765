#pragma once

#include <QMainWindow>

class QFrame;
class QGridLayout;
class QTimer;

namespace orvanta::ui {

class HeaderSection;

// The application's only window: header on top, a two-column body below. The left panel and
// the right-hand column are the slots the prompt editor and the settings panel fill.
class MainWindow : public QMainWindow {
    Q_OBJECT
  public:
    MainWindow();

    QWidget* main_container = nullptr;
    QFrame* content = nullptr;
    HeaderSection* header = nullptr;
    QFrame* body = nullptr;
    QFrame* left_panel = nullptr;

    // Grid of the body; column 0 holds left_panel, cell (0, 1) is the settings slot.
    QGridLayout* body_layout = nullptr;
    // Grid of left_panel; cell (0, 0) is the prompt editor's slot.
    QGridLayout* left_panel_layout = nullptr;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    void _configure_window();
    void _build_layout();
    // source: the widget whose resize or map notification triggered the call; nullptr for a
    // call without an event.
    void _sync_body_columns(QObject* source = nullptr);
    void _on_close();

    // Re-polls the column rule while the body has no width yet.
    QTimer* _body_repoll = nullptr;
};

}  // namespace orvanta::ui
