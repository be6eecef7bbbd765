#pragma once

// The command line of orvanta-cli, parsed with CLI11 into what each subcommand was asked.

#include <optional>
#include <string>
#include <vector>

namespace orvanta::cli {

// `generate` as given; unset choices stay empty and come from the saved settings later.
struct GenerateArguments {
    std::string prompt_file;  // "-" for standard input
    std::optional<std::string> service;
    std::optional<std::string> model;
    std::optional<std::string> style;
    std::optional<std::string> aspect;
    std::optional<int> variations;
    std::optional<std::string> project;
    std::optional<std::string> out;
    std::optional<std::string> api_key_file;
    int jobs = 1;
    bool json = false;
    bool quiet = false;
    // Once the reported costs reach this many US dollars, no new request starts.
    std::optional<double> max_cost_usd;
    // Background, format and quality as given; unset: the defaults.
    std::optional<std::string> background;
    std::optional<std::string> format;
    std::optional<std::string> quality;
    // Reference images as given, in order; each is read and checked before any request.
    std::vector<std::string> references;
    // The first image is made first and sent with every other one as a reference.
    bool anchor_first = false;
    // `generate --dry-run`: the plan only; no image is requested and no folder made.
    bool dry_run = false;
};

// `resume` as given: the pack to finish and the options it shares with `generate` (whose prompt
// file, project and output folder stay unset: the pack has them).
struct ResumeArguments {
    std::string pack_folder;
    GenerateArguments options;
};

enum class Command { help, generate, resume, models, key_set, key_clear, key_status };

struct ParsedArguments {
    Command command = Command::help;
    GenerateArguments generate;
    ResumeArguments resume;
    // `models --json`: the merged model list as JSON, for scripts.
    bool models_json = false;
    // `models --refresh`: fetch the services' model lists anew first.
    bool models_refresh = false;
    // For Command::help: the text to print on standard output.
    std::string help;
    // Set when the command line is unusable: the message for standard error.
    std::optional<std::string> error;
};

// Never throws; bad usage comes back as `error`.
ParsedArguments parse_arguments(const std::vector<std::string>& args);

}  // namespace orvanta::cli
