#pragma once

#include "cli/arguments.h"
#include "cli/cli.h"

namespace orvanta::cli {

// `orvanta-cli generate`: one pack folder from a prompt file; returns the exit code.
int generate(const GenerateArguments& args, CliStreams& streams, CliServices& services);

}  // namespace orvanta::cli
