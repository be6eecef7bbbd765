// The placement half of MainWindow: reopen where the user left the window, save moves and
// resizes once they pause, and save once more at close.

#include <algorithm>
#include <optional>

#include <QCoreApplication>
#include <QScreen>
#include <QTimer>

#include "core/settings/settings.h"
#include "ui/main_window.h"
#include "ui/theme.h"
#include "ui/window_placement.h"

namespace orvanta::ui {

namespace {

ScreenSize screen_size_of(const QWidget& window) {
    const QScreen* screen = window.screen();
    if (screen == nullptr) {
        return {theme::MIN_WIDTH, theme::MIN_HEIGHT};
    }
    return {screen->size().width(), screen->size().height()};
}

}  // namespace

void MainWindow::_process_pending_layout() {
    // Only geometry work: running other queued events here (a worker's posted news, timers)
    // would re-enter the controller from inside a placement step.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::sendPostedEvents(this, QEvent::UpdateRequest);
}

bool MainWindow::_is_window_maximized() {
    if (windowState().testFlag(Qt::WindowMaximized)) {
        return true;
    }
    _process_pending_layout();
    // A window parked at or beyond the screen's top-left corner counts as maximized.
    return x() <= 0 && y() <= 0;
}

void MainWindow::_maximize_window() {
    _process_pending_layout();
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
    _process_pending_layout();
    if (_is_window_maximized()) {
        return;
    }
    const ScreenSize screen = screen_size_of(*this);
    setWindowState(Qt::WindowNoState);
    resize(screen.width, screen.height);
    move(0, 0);
    _process_pending_layout();
}

bool MainWindow::_is_geometry_valid(const WindowGeometry& record) const {
    return is_geometry_valid(record, screen_size_of(*this));
}

void MainWindow::_apply_startup_geometry() {
    std::optional<WindowGeometry> record;
    _with_settings(
        "load the window placement", [&] { record = settings->load_window_geometry(); }, false);
    if (!record || !_is_geometry_valid(*record) || record->maximized) {
        _maximize_window();
    } else {
        const WindowGeometry placed = clamp_geometry_to_screen(*record, screen_size_of(*this));
        setWindowState(Qt::WindowNoState);
        resize(placed.width, placed.height);
        move(placed.x, placed.y);
    }
    _process_pending_layout();
    _geometry_restored = true;
}

void MainWindow::_schedule_geometry_save(QObject* source) {
    if (!_ready || !_geometry_restored) {
        return;
    }
    // Moves and resizes of the widgets inside the window arrive here too.
    if (source != nullptr && source != this) {
        return;
    }
    // Restarting the timer drops the save it was waiting to make: one save per burst.
    _geometry_save_job->start();
}

void MainWindow::_save_window_geometry() {
    _geometry_save_job->stop();
    _process_pending_layout();
    const bool maximized = _is_window_maximized();
    settings->save_window_geometry(std::max(width(), theme::MIN_WIDTH),
                                   std::max(height(), theme::MIN_HEIGHT), x(), y(), maximized);
    Q_EMIT geometry_saved();
}

void MainWindow::_save_placement_quietly() {
    _with_settings(
        "save the window placement", [this] { _save_window_geometry(); }, false);
}

}  // namespace orvanta::ui
