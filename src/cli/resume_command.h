#pragma once

#include "cli/arguments.h"
#include "cli/cli.h"

namespace orvanta::cli {

// `orvanta-cli resume`: requests only the images a pack folder still misses, into that same
// pack; returns the exit code.
int resume(const ResumeArguments& args, CliStreams& streams, CliServices& services);

}  // namespace orvanta::cli
