#pragma once

// Running a batch for a command and telling how it went, the same for every command that makes
// images: progress on standard error, Ctrl+C, then the summary, the result and the exit code.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "cli/cli.h"
#include "core/batch/batch_driver.h"

namespace orvanta::cli {

struct BatchRunSettings {
    int jobs = 1;
    bool json = false;
    bool quiet = false;
    // No new request once the reported costs reach it.
    std::optional<double> max_cost_usd;
    // What is about to happen, shown first unless quiet.
    std::string opening_line;
    // For a pack being finished: what is about to happen once the batch holds the pack and
    // knows how many images it misses; shown instead of `opening_line`.
    std::function<std::string(std::size_t missing)> finishing_line;
};

// "1 request at a time", "4 requests at a time".
std::string requests_at_a_time(int jobs);

// Runs `batch` and returns the exit code.
int run_batch(const BatchRequest& batch, const BatchRunSettings& settings, CliStreams& streams,
              CliServices& services);

}  // namespace orvanta::cli
