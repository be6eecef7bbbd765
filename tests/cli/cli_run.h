/*
 * Runs the command-line logic in-process. Standard input is served from `input`, output and error
 * are captured in string streams, and `terminal` is passed through in the streams. The return
 * value of run_cli becomes the result's code.
 */
#pragma once

// Runs orvanta-cli's logic in-process with string streams and the given services.

#include <sstream>
#include <string>
#include <vector>

#include "cli/cli.h"

namespace orvanta::test {

struct CliResult {
    int code = -1;
    std::string out;
    std::string err;
};

inline CliResult run_cli_in_process(const std::vector<std::string>& args,
                                    cli::CliServices& services, const std::string& input = {},
                                    bool terminal = false) {
    std::istringstream in(input);
    std::ostringstream out;
    std::ostringstream err;
    cli::CliStreams streams{in, out, err, terminal};
    CliResult result;
    result.code = cli::run_cli(args, streams, services);
    result.out = out.str();
    result.err = err.str();
    return result;
}

}  // namespace orvanta::test
