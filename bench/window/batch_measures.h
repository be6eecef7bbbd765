#pragma once

// What the window benchmarks measure of a batch run through the real window: the process's
// memory, the UI thread's own CPU time, and the UI thread's stalls as the longest gap between
// two turns of a 1 ms timer. And the real PNGs they serve: noise, so they compress no further.

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <utility>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QTimer>

namespace orvanta::bench {

// A line of /proc/self/status in KiB ("VmHWM:" the peak resident memory so far, "VmRSS:" the
// resident memory now).
inline long status_kib(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0) {
            return std::strtol(line.c_str() + std::string(field).size(), nullptr, 10);
        }
    }
    return -1;
}

inline long peak_kib() {
    return status_kib("VmHWM:");
}

inline long resident_kib() {
    return status_kib("VmRSS:");
}

// CPU time of the calling thread, in ms.
inline double thread_cpu_ms() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// A real PNG of about `bytes`.
inline std::string noise_png(int bytes) {
    const int width = 640;
    const int height = std::max(1, bytes / (3 * width));
    QImage image(width, height, QImage::Format_RGB888);
    std::uint32_t state = 12345;
    for (int y = 0; y < height; ++y) {
        uchar* line = image.scanLine(y);
        for (int x = 0; x < 3 * width; ++x) {
            state = state * 1664525u + 1013904223u;
            line[x] = static_cast<uchar>(state >> 24);
        }
    }
    QByteArray encoded;
    QBuffer buffer(&encoded);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return encoded.toStdString();
}

// Watches the UI thread from start() on: every turn of a precise 1 ms timer measures the gap
// since the previous one (less the millisecond) and the UI thread's own CPU time over it. A
// stall much longer than its CPU time was the system running other threads, not the window.
class UiStallWatch {
  public:
    using Clock = std::chrono::steady_clock;

    // `on_turn` runs at every turn, after the measures are taken.
    UiStallWatch(QObject* owner, std::function<void(double stall_ms, double ui_work_ms)> on_turn)
        : _timer(new QTimer(owner)), _on_turn(std::move(on_turn)) {
        _timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(_timer, &QTimer::timeout, owner, [this] { _turn(); });
    }

    void start() {
        _last_turn = Clock::now();
        _cpu_at_last_turn = thread_cpu_ms();
        _timer->start(1);
    }
    void stop() { _timer->stop(); }

    double longest_stall_ms() const { return _longest_stall_ms; }
    double longest_ui_work_ms() const { return _longest_ui_work_ms; }
    // Stalls of 16 ms or more: a frame of a 60 Hz screen missed.
    int frames_missed() const { return _frames_missed; }

  private:
    void _turn() {
        const auto now = Clock::now();
        const double stall =
            std::chrono::duration<double, std::milli>(now - _last_turn).count() - 1;
        const double cpu = thread_cpu_ms();
        const double work = cpu - _cpu_at_last_turn;
        _last_turn = now;
        _cpu_at_last_turn = cpu;
        _longest_stall_ms = std::max(_longest_stall_ms, stall);
        _longest_ui_work_ms = std::max(_longest_ui_work_ms, work);
        _frames_missed += stall >= 16 ? 1 : 0;
        if (_on_turn) {
            _on_turn(stall, work);
        }
    }

    QTimer* _timer;
    std::function<void(double, double)> _on_turn;
    Clock::time_point _last_turn;
    double _cpu_at_last_turn = 0;
    double _longest_stall_ms = 0;
    double _longest_ui_work_ms = 0;
    int _frames_missed = 0;
};

}  // namespace orvanta::bench
