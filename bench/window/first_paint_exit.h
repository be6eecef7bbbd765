#pragma once

// Ends a measured program right after its first window has been exposed and painted, so that
// a whole-process measurement covers start-up up to the first frame and nothing more.

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWindow>

class FirstPaintExit : public QObject {
  public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!_seen && event->type() == QEvent::Expose && watched->isWindowType() &&
            static_cast<QWindow*>(watched)->isExposed()) {
            _seen = true;
            // Queued behind the expose handling, which paints and flushes the first frame.
            QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
        }
        return false;
    }

  private:
    bool _seen = false;
};
