/*
 * Checks the text a ProgressReporter writes to its stream as images finish, driven by a clock the
 * test moves by hand so that elapsed time and the estimate of time left are exact. The second
 * constructor flag switches between a status line that is redrawn in place and one appended log
 * line per image; the third leaves only explicit messages.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <string>

#include "cli/progress.h"

namespace orvanta::cli {
namespace {

using namespace std::chrono_literals;

TEST(Progress, DurationsReadAsMinutesOrHours) {
    const struct {
        std::chrono::seconds duration;
        const char* text;
    } cases[] = {{0s, "0:00"}, {65s, "1:05"}, {3599s, "59:59"}, {3725s, "1:02:05"}, {-3s, "0:00"}};
    for (const auto& c : cases) {
        EXPECT_EQ(format_duration(c.duration), c.text) << c.duration.count();
    }
}

// A clock that the test moves by hand.
struct ManualClock {
    std::chrono::steady_clock::time_point now{};
    // The returned clock reads `now` through `this`, so later changes to `now` are seen, and the
    // ManualClock must outlive the reporter.
    Clock function() {
        return [this] { return now; };
    }
};

TEST(Progress, TerminalRedrawsOneLineAndKeepsFailuresAbove) {
    ManualClock clock;
    std::ostringstream err;
    ProgressReporter progress(err, true, false, clock.function());

    // Time left is elapsed time per finished image times the images still to come: 10 s for one
    // image with three left gives "~0:30", then 20 s for two with two left gives "~0:20".
    clock.now += 10s;
    progress.image_done(1, 4, true, "");
    clock.now += 10s;
    progress.image_done(2, 4, false, "[Failed] Prompt 2 variation 1: Busy");
    progress.finish();

    // The status line has no newline until finish(). A failure first clears it with "\r\033[2K",
    // prints on its own line, and the status is drawn again below it.
    EXPECT_EQ(err.str(),
              "1/4 (25%), 0:10 elapsed, ~0:30 left, 0 failed"
              "\r\033[2K[Failed] Prompt 2 variation 1: Busy\n"
              "2/4 (50%), 0:20 elapsed, ~0:20 left, 1 failed\n");
}

TEST(Progress, ElsewhereOneLogLinePerImage) {
    ManualClock clock;
    std::ostringstream err;
    ProgressReporter progress(err, false, false, clock.function());

    clock.now += 4s;
    progress.image_done(1, 2, false, "[Failed] Prompt 1 variation 1: Busy");
    clock.now += 4s;
    progress.image_done(2, 2, true, "");
    progress.finish();

    // Once the last image is done the "left" part is dropped.
    EXPECT_EQ(err.str(),
              "[Failed] Prompt 1 variation 1: Busy\n"
              "[Progress] 1/2 (50%), 0:04 elapsed, ~0:04 left, 1 failed\n"
              "[Progress] 2/2 (100%), 0:08 elapsed, 1 failed\n");
}

TEST(Progress, QuietShowsNothingButMessages) {
    ManualClock clock;
    std::ostringstream err;
    ProgressReporter progress(err, true, true, clock.function());

    progress.image_done(1, 2, false, "[Failed] Prompt 1 variation 1: Busy");
    progress.message("Stopped.");
    progress.finish();

    // The failed image is not shown either, only message().
    EXPECT_EQ(err.str(), "Stopped.\n");
}

}  // namespace
}  // namespace orvanta::cli
