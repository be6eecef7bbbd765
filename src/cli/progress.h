#pragma once

// What the user sees of a running batch on standard error: on a terminal one line redrawn in
// place (done/total, percent, elapsed, estimated time left, failures so far), otherwise one
// plain log line per finished image. Safe to call from several threads.

#include <chrono>
#include <mutex>
#include <ostream>
#include <string>

#include "cli/cli.h"

namespace orvanta::cli {

// "1:05" or "1:02:05".
std::string format_duration(std::chrono::seconds duration);

class ProgressReporter {
  public:
    ProgressReporter(std::ostream& err, bool terminal, bool quiet, Clock clock);

    void image_done(int finished, int total, bool saved, const std::string& failure_line);
    // A line of its own (a message), kept above the progress line.
    void message(const std::string& line);
    // Ends the progress line so that what follows starts on a fresh line.
    void finish();

  private:
    std::string _progress_text(int finished, int total) const;
    void _clear_line();

    std::ostream& _err;
    const bool _terminal;
    const bool _quiet;
    const Clock _clock;
    const std::chrono::steady_clock::time_point _start;
    std::mutex _mutex;
    int _failed = 0;
    bool _line_shown = false;
    std::string _last_line;
};

}  // namespace orvanta::cli
