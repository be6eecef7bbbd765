#pragma once

// Ends a measured program right after its first window has been exposed and painted, so that
// a whole-process measurement covers start-up up to the first frame and nothing more. With
// ORVANTA_BENCH_IDLE_MS=N the program instead goes on for N ms after that paint, so that the
// work a window defers until after its first frame is done, and ends idle: what its peak
// memory then shows is the memory of a started, idle program.

#include <cstdlib>
#include <fstream>
#include <string>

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
            QTimer::singleShot(idle_ms(), [] {
                dump_memory_map();
                QCoreApplication::exit(0);
            });
        }
        return false;
    }

  private:
    static int idle_ms() {
        const char* value = std::getenv("ORVANTA_BENCH_IDLE_MS");
        return value == nullptr ? 0 : std::atoi(value);
    }

    // With ORVANTA_BENCH_SMAPS=FILE, the process's memory map (/proc/self/smaps) at the moment
    // of exit is copied to FILE, to see which mappings the resident memory is made of.
    static void dump_memory_map() {
        const char* target = std::getenv("ORVANTA_BENCH_SMAPS");
        if (target == nullptr || *target == '\0') {
            return;
        }
        std::ifstream in("/proc/self/smaps");
        std::ofstream out(target);
        out << in.rdbuf();
    }

    bool _seen = false;
};
