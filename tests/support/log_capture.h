#pragma once

// Collects what the code under test writes to standard output (the console log), line by line.

#include <string>
#include <vector>

namespace orvanta::test {

class LogCapture {
  public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // Ends the capture (once) and returns everything written since it began.
    const std::string& text();
    // The same, split at line ends.
    std::vector<std::string> lines();
    // Whether one whole line equals `line`.
    bool has_line(const std::string& line);
    // Whether some line begins with `prefix`.
    bool has_line_starting_with(const std::string& prefix);

  private:
    bool capturing_ = true;
    std::string text_;
};

}  // namespace orvanta::test
