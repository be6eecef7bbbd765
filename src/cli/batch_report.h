#pragma once

// How a finished batch is told: the result on standard output (the pack folder's path, or one
// JSON object) and a short summary on standard error; and the exit code it ends with.

#include <ostream>

#include "core/batch/batch_driver.h"

namespace orvanta::cli {

// What a finishing run says when the pack misses no image.
inline constexpr const char* NOTHING_MISSING_LINE =
    "Nothing to do: every image of the pack is there.";

struct BatchEnd {
    BatchOutcome outcome;
    bool interrupted = false;
};

int exit_code_for(const BatchEnd& end);
void write_result(std::ostream& out, const BatchEnd& end, bool json);
void write_summary(std::ostream& err, const BatchEnd& end);

}  // namespace orvanta::cli
