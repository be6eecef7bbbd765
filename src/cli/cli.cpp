/*
 * Runs one orvanta-cli invocation: parses the arguments, reports bad usage on standard error with
 * EXIT_USAGE, and hands each command to its handler. The model catalogue is loaded from the home
 * directory, with its messages on standard error, before models, generate and resume; help and the
 * key commands run without it.
 */
#include "cli/cli.h"

#include <ostream>

#include "cli/arguments.h"
#include "cli/exit_codes.h"
#include "cli/generate_command.h"
#include "cli/key_commands.h"
#include "cli/models_command.h"
#include "cli/resume_command.h"

namespace orvanta::cli {

int run_cli(const std::vector<std::string>& args, CliStreams& streams, CliServices& services) {
    const ParsedArguments parsed = parse_arguments(args);
    if (parsed.error) {
        streams.err << "orvanta-cli: " << *parsed.error
                    << "\nRun `orvanta-cli --help` for the usage.\n";
        return EXIT_USAGE;
    }
    switch (parsed.command) {
        case Command::help:
            streams.out << parsed.help;
            return EXIT_ALL_SAVED;
        // models returns EXIT_ALL_SAVED whether or not a refresh was asked for, as nothing in this
        // branch checks its results.
        case Command::models:
            load_model_catalogue(services.home_dir, streams.err);
            if (parsed.models_refresh) {
                refresh_model_lists(streams, services);
            }
            if (parsed.models_json) {
                list_models_json(streams.out);
            } else {
                list_models(streams.out);
            }
            return EXIT_ALL_SAVED;
        case Command::key_set:
            return key_set(streams, services);
        case Command::key_clear:
            return key_clear(streams, services);
        case Command::key_status:
            return key_status(streams, services);
        case Command::generate:
            load_model_catalogue(services.home_dir, streams.err);
            return generate(parsed.generate, streams, services);
        case Command::resume:
            load_model_catalogue(services.home_dir, streams.err);
            return resume(parsed.resume, streams, services);
    }
    // Reached only for a Command value outside the listed ones, since every case returns.
    return EXIT_USAGE;
}

}  // namespace orvanta::cli
