/*
 * Captures standard output through googletest from construction until the first call to `text()`,
 * and keeps that text for every later query. The destructor calls `text()` so an unread capture is
 * always ended, letting a later capture start. `lines()`, `has_line()` and
 * `has_line_starting_with()` all work on the kept text; output written after the capture ends is
 * not collected.
 */
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

namespace orvanta::test {

LogCapture::LogCapture() {
    // Flushes output written before the capture so it is not counted as captured.
    std::fflush(stdout);
    testing::internal::CaptureStdout();
}

LogCapture::~LogCapture() {
    text();
}

const std::string& LogCapture::text() {
    if (capturing_) {
        // Buffered writes would otherwise be missed by the capture.
        std::fflush(stdout);
        text_ = testing::internal::GetCapturedStdout();
        capturing_ = false;
    }
    return text_;
}

std::vector<std::string> LogCapture::lines() {
    std::vector<std::string> result;
    const std::string& all = text();
    std::size_t start = 0;
    // A final newline adds no empty line: "a\n\nb\n" gives "a", "" and "b", and empty text gives
    // no lines.
    while (start < all.size()) {
        const std::size_t end = all.find('\n', start);
        if (end == std::string::npos) {
            result.push_back(all.substr(start));
            break;
        }
        result.push_back(all.substr(start, end - start));
        start = end + 1;
    }
    return result;
}

bool LogCapture::has_line(const std::string& line) {
    const auto all = lines();
    return std::find(all.begin(), all.end(), line) != all.end();
}

bool LogCapture::has_line_starting_with(const std::string& prefix) {
    const auto all = lines();
    return std::any_of(all.begin(), all.end(),
                       [&](const std::string& line) { return line.starts_with(prefix); });
}

}  // namespace orvanta::test
