#pragma once

// Shared by the fuzz targets: keeps the console log of the code under test out of the
// fuzzer's output, and turns a broken expectation into a crash the fuzzer reports.

#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#include <unistd.h>

namespace orvanta::fuzz {

// The clients log every answer; millions of runs would bury the fuzzer's own report.
inline void silence_standard_output() {
    std::fflush(stdout);
    const int null_fd = ::open("/dev/null", O_WRONLY);
    if (null_fd >= 0) {
        ::dup2(null_fd, STDOUT_FILENO);
        ::close(null_fd);
    }
}

[[noreturn]] inline void broken(const char* what) {
    std::fprintf(stderr, "broken expectation: %s\n", what);
    std::abort();
}

}  // namespace orvanta::fuzz
