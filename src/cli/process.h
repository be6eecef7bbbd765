#pragma once

// The orvanta-cli process around run_cli: signals, the credential store, the split of standard
// output (the result only) from the log lines, and the exit. The program's main() hands it the
// real services; a test program hands it adapters pointed at a local stand-in.

#include "core/providers/adapters/dispatch.h"

namespace orvanta::cli {

// Never returns: ends the process with the command's exit code. `providers` must outlive the
// process (requests abandoned by a second Ctrl+C still use it).
[[noreturn]] void run_process(int argc, char** argv, const ProviderRegistry& providers);

}  // namespace orvanta::cli
