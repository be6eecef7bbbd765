/*
 * Formats batch progress and writes it to an error stream, under one mutex so that calls from
 * several threads do not interleave. On a terminal, image_done redraws a single line in place,
 * message prints its line above that progress line, and finish closes the line with a newline.
 * Elsewhere, each finished image adds its own "[Progress]" line. Failures are counted even in
 * quiet mode, which prints nothing.
 */
#include "cli/progress.h"

#include <algorithm>
#include <cstdio>

namespace orvanta::cli {

std::string format_duration(std::chrono::seconds duration) {
    // A negative duration shows as zero. For example, 3725 seconds prints "1:02:05" and 65 seconds
    // prints "1:05".
    const long long total = std::max<long long>(0, duration.count());
    char text[32];
    if (total >= 3600) {
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", total / 3600, total / 60 % 60,
                      total % 60);
    } else {
        std::snprintf(text, sizeof text, "%lld:%02lld", total / 60, total % 60);
    }
    return text;
}

ProgressReporter::ProgressReporter(std::ostream& err, bool terminal, bool quiet, Clock clock)
    : _err(err), _terminal(terminal), _quiet(quiet), _clock(std::move(clock)), _start(_clock()) {}

std::string ProgressReporter::_progress_text(int finished, int total) const {
    using std::chrono::duration_cast;
    using std::chrono::seconds;
    const auto elapsed = _clock() - _start;
    // A total of zero counts as 100%, so there is never a division by zero.
    const int percent = total > 0 ? finished * 100 / total : 100;
    std::string text = std::to_string(finished) + "/" + std::to_string(total) + " (" +
                       std::to_string(percent) + "%), " +
                       format_duration(duration_cast<seconds>(elapsed)) + " elapsed";
    if (finished > 0 && finished < total) {
        // This assumes each remaining image takes as long as the finished ones did on average: 4
        // of 10 done in 80 s gives 80*6/4 = 120 s left. It is shown only while some images are
        // done and some remain.
        const auto left = elapsed * (total - finished) / finished;
        text += ", ~" + format_duration(duration_cast<seconds>(left)) + " left";
    }
    text += ", " + std::to_string(_failed) + " failed";
    return text;
}

void ProgressReporter::_clear_line() {
    if (_terminal && _line_shown) {
        // The carriage return goes to the line start and the escape sequence erases the whole
        // line, so the next text replaces the progress line.
        _err << "\r\033[2K";
        _line_shown = false;
    }
}

void ProgressReporter::image_done(int finished, int total, bool saved,
                                  const std::string& failure_line) {
    const std::lock_guard lock(_mutex);
    if (!saved) {
        ++_failed;
    }
    if (_quiet) {
        return;
    }
    if (_terminal) {
        _clear_line();
        if (!saved) {
            _err << failure_line << '\n';
        }
        _last_line = _progress_text(finished, total);
        _err << _last_line << std::flush;
        _line_shown = true;
    } else {
        if (!saved) {
            _err << failure_line << '\n';
        }
        _err << "[Progress] " << _progress_text(finished, total) << std::endl;
    }
}

void ProgressReporter::message(const std::string& line) {
    const std::lock_guard lock(_mutex);
    _clear_line();
    _err << line << '\n';
    if (_terminal && !_last_line.empty() && !_quiet) {
        _err << _last_line;
        _line_shown = true;
    }
    _err << std::flush;
}

void ProgressReporter::finish() {
    const std::lock_guard lock(_mutex);
    if (_terminal && _line_shown) {
        _err << '\n' << std::flush;
        _line_shown = false;
    }
}

}  // namespace orvanta::cli
