/*
 * Turns the command-line words into a ParsedArguments that holds a command with its arguments, a
 * help or version text, or an error message. Two checks over the raw words run before CLI11 sees
 * them: one refuses an API key written on the command line, the other names an unknown command.
 * The CLI11 tree is then built with one SharedOptions for each of `generate` and `resume`. After
 * parsing, the subcommand that was parsed picks the command, and only the options actually given
 * are copied into optional fields, so unset choices can later fall back to saved settings.
 */
#include "cli/arguments.h"

#include <algorithm>

#include <CLI/CLI.hpp>

#include "cli/exit_codes.h"
#include "core/version.h"

namespace orvanta::cli {

namespace {

constexpr const char* PROGRAM = "orvanta-cli";

// A key given on the command line is visible to every user of the machine (the process list,
// the shell history); it is refused before CLI11 could repeat it in an error message.
bool is_key_on_command_line(const std::string& arg) {
    // Matches the bare option or the option with "=": "--api-key=abc" is refused, while
    // "--api-key-file" is neither equal to "--api-key" nor starts with "--api-key=", so it passes.
    for (const char* name : {"--api-key", "--key"}) {
        const std::string option(name);
        if (arg == option || arg.starts_with(option + "=")) {
            return true;
        }
    }
    return false;
}

// A word where a command belongs that names none; CLI11 would only say that one is missing.
std::optional<std::string> unknown_command(const std::vector<std::string>& args) {
    const auto is_word = [](const std::string& arg) { return !arg.empty() && arg[0] != '-'; };
    const auto unknown = [](const std::string& word, std::initializer_list<const char*> known) {
        for (const char* name : known) {
            if (word == name) {
                return false;
            }
        }
        return true;
    };
    // Only a first word is judged; a first word starting with '-' (such as "--version") or no
    // words at all leaves every message to CLI11.
    if (args.empty() || !is_word(args[0])) {
        return std::nullopt;
    }
    if (unknown(args[0], {"generate", "resume", "models", "key"})) {
        return "Unknown command \"" + args[0] + "\". Commands: generate, resume, models, key.";
    }
    // "key show" gives the key message, while a bare "key" or "key --help" passes on, so CLI11 can
    // ask for the missing key command or show help.
    if (args[0] == "key" && args.size() > 1 && is_word(args[1]) &&
        unknown(args[1], {"set", "clear", "status"})) {
        return "Unknown key command \"" + args[1] + "\". Key commands: set, clear, status.";
    }
    return std::nullopt;
}

// An option's count is above zero only when it appeared, so a plain value still at its default
// (variations 0, an empty string) never reaches the target. `--variations` left out leaves the
// target empty rather than 0.
template <class T>
void keep_if_given(const CLI::Option* option, const T& value, std::optional<T>& target) {
    if (option->count() > 0) {
        target = value;
    }
}

// What `generate` and `resume` share: the batch's choices and how it runs. CLI11 fills the
// plain values; only those given on the command line end up in the arguments.
struct SharedOptions {
    // Plain values that CLI11 writes into; each one pairs with the option pointer below that tells
    // whether it was given.
    std::string service, model, style, aspect, key_file;
    int variations = 0;
    double max_cost = 0;
    // Each pointer stays null until add_choices or add_run_options sets it, and keep_given
    // dereferences all of them, so both must run on a command before keep_given.
    const CLI::Option* max_cost_opt = nullptr;
    std::string background, format, quality;
    const CLI::Option* background_opt = nullptr;
    const CLI::Option* format_opt = nullptr;
    const CLI::Option* quality_opt = nullptr;
    const CLI::Option* service_opt = nullptr;
    const CLI::Option* model_opt = nullptr;
    const CLI::Option* style_opt = nullptr;
    const CLI::Option* aspect_opt = nullptr;
    const CLI::Option* variations_opt = nullptr;
    const CLI::Option* key_file_opt = nullptr;

    void add_choices(CLI::App* command) {
        service_opt = command->add_option("--service", service, "Image service");
        model_opt =
            command->add_option("--model", model, "Model display name (see `orvanta-cli models`)");
        style_opt = command->add_option("--style", style, "Style (default None)");
        aspect_opt =
            command->add_option("--aspect", aspect, "Image size: 9:16, 16:9 or 1:1 (default 16:9)");
        variations_opt =
            command->add_option("--variations", variations, "Images per prompt: 1, 2, 4 or 8");
        background_opt = command->add_option("--background", background,
                                             "auto (default), transparent or opaque");
        format_opt = command->add_option("--format", format, "png (default), webp or jpeg");
        quality_opt =
            command->add_option("--quality", quality, "auto (default), low, medium or high");
    }

    // These write straight into the arguments, not through keep_if_given: an empty list and a
    // false flag already mean "not given".
    void add_references(CLI::App* command, GenerateArguments& g) {
        command->add_option("--reference", g.references,
                            "Reference image (PNG, JPEG or WebP, at most 20 MB) sent with every "
                            "prompt; repeat for up to 8");
        command->add_flag("--anchor-first", g.anchor_first,
                          "Make the first image first and send it with every other one as a "
                          "reference");
    }

    void add_run_options(CLI::App* command, GenerateArguments& g) {
        command->add_option("--jobs", g.jobs, "Requests in flight, 1 to 16 (default 1)");
        key_file_opt = command->add_option("--api-key-file", key_file, "File holding the API key");
        command->add_flag("--json", g.json, "Print the result as one JSON object");
        command->add_flag("--quiet", g.quiet, "No progress or log lines");
        // A zero or negative amount fails this check and comes back as a parse error.
        max_cost_opt = command
                           ->add_option("--max-cost", max_cost,
                                        "Refuse a quote above USD; stop new requests once the "
                                        "reported cost reaches it")
                           ->check(CLI::PositiveNumber);
    }

    // Copies service and model through quality. The values of `--jobs`, `--json`, `--quiet`, the
    // references and the anchor flag were already written into `g` by CLI11.
    void keep_given(GenerateArguments& g) const {
        keep_if_given(service_opt, service, g.service);
        keep_if_given(model_opt, model, g.model);
        keep_if_given(style_opt, style, g.style);
        keep_if_given(aspect_opt, aspect, g.aspect);
        keep_if_given(variations_opt, variations, g.variations);
        keep_if_given(key_file_opt, key_file, g.api_key_file);
        keep_if_given(max_cost_opt, max_cost, g.max_cost_usd);
        keep_if_given(background_opt, background, g.background);
        keep_if_given(format_opt, format, g.format);
        keep_if_given(quality_opt, quality, g.quality);
    }
};

constexpr const char* KEY_SOURCES_HELP =
    "The key comes from --api-key-file, else ORVANTA_API_KEY, else the credential store "
    "(`orvanta-cli key set`).\n";

}  // namespace

ParsedArguments parse_arguments(const std::vector<std::string>& args) {
    ParsedArguments parsed;
    for (const auto& arg : args) {
        // Words after "--" are taken as values rather than options, so the scan for a key option
        // stops there.
        if (arg == "--") {
            break;
        }
        if (is_key_on_command_line(arg)) {
            parsed.error =
                "The API key is never taken from the command line, where other users of this "
                "machine can see it. Use --api-key-file FILE, the ORVANTA_API_KEY environment "
                "variable or `orvanta-cli key set`.";
            return parsed;
        }
    }

    if (auto message = unknown_command(args)) {
        parsed.error = std::move(message);
        return parsed;
    }

    CLI::App app{"Image packs from a prompt file, with several requests in flight.", PROGRAM};
    app.footer(EXIT_CODES_HELP);
    // Exactly one subcommand: a run with none, or with two, is a parse error.
    app.require_subcommand(1);
    app.set_help_all_flag("--help-all", "Help for every subcommand");
    app.set_version_flag("--version", std::string(PROGRAM) + " " + ORVANTA_VERSION,
                         "Print the name and version and exit");

    GenerateArguments g;
    SharedOptions generate_options;
    // Only `generate` takes a project and an output folder; a pack being resumed keeps its own.
    std::string project, out;
    CLI::App* generate = app.add_subcommand(
        "generate", "Generate one image pack from PROMPTS (blank-line separated, UTF-8).");
    generate->footer(std::string(KEY_SOURCES_HELP) +
                     "Unset choices come from the window's saved settings, then its defaults.\n\n" +
                     EXIT_CODES_HELP);
    generate->add_option("PROMPTS", g.prompt_file, "Prompt file; - reads standard input")
        ->required();
    generate_options.add_choices(generate);
    const auto* project_opt = generate->add_option("--project", project, "Project name");
    const auto* out_opt = generate->add_option("--out", out, "Output folder");
    generate_options.add_run_options(generate, g);
    generate_options.add_references(generate, g);
    generate->add_flag("--dry-run", g.dry_run,
                       "Print the plan (images, model, endpoint, quote, remaining credit); request "
                       "nothing");

    ResumeArguments r;
    SharedOptions resume_options;
    CLI::App* resume = app.add_subcommand(
        "resume", "Finish PACK: request only its images that are missing or cut short.");
    resume->footer(
        std::string(
            "The pack keeps its prompts, project, date and time. With its metadata.json it keeps "
            "its size, style\nand variations too (options that differ are refused); without it, "
            "give the ones it was made with.\n") +
        KEY_SOURCES_HELP +
        "Unset service and model come from the window's saved settings, then its defaults.\n\n" +
        EXIT_CODES_HELP);
    // Resume's choices fill `r.options`, the same GenerateArguments type that `generate` fills,
    // through its own SharedOptions.
    resume->add_option("PACK", r.pack_folder, "The pack folder")->required();
    resume_options.add_choices(resume);
    resume_options.add_run_options(resume, r.options);
    resume_options.add_references(resume, r.options);

    CLI::App* models = app.add_subcommand(
        "models", "List the services, their models with ids, styles, sizes and variations.");
    models->add_flag("--json", parsed.models_json,
                     "Print the models only, as a JSON array of {service, name, id, endpoint, "
                     "source, available, takes_images, price_per_image_usd}");
    models->add_flag("--refresh", parsed.models_refresh,
                     "Fetch the services' model lists first (kept for a day in ~/.orvanta)");
    models->footer(std::string("Models of your own: ~/.orvanta/models.json.\n"
                               "A model a fresh list lacks is marked \"(not offered)\".\n\n") +
                   EXIT_CODES_HELP);

    CLI::App* key = app.add_subcommand("key", "Manage the API key in the credential store.");
    // `key` alone is an error; one of set, clear or status must follow.
    key->require_subcommand(1);
    CLI::App* key_set =
        key->add_subcommand("set", "Store the API key read from standard input (no echo).");
    CLI::App* key_clear = key->add_subcommand("clear", "Remove the stored API key.");
    CLI::App* key_status = key->add_subcommand(
        "status", "Say whether an API key is stored (exit 0), or not (exit 2); never shows it.");

    // CLI11's vector form of parse reads its arguments from the back, so they are handed over
    // reversed to keep their order.
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    try {
        app.parse(reversed);
    } catch (const CLI::CallForHelp&) {
        // The help of the subcommand that asked for it.
        parsed.help = app.help();
        // The help and version exceptions derive from CLI::ParseError, so they are caught before
        // it; otherwise help or version would come back as an error.
        return parsed;
    } catch (const CLI::CallForAllHelp&) {
        parsed.help = app.help("", CLI::AppFormatMode::All);
        return parsed;
    } catch (const CLI::CallForVersion& version) {
        // The exception's text is the name-and-version string given to set_version_flag.
        parsed.help = std::string(version.what()) + "\n";
        return parsed;
    } catch (const CLI::ParseError& error) {
        // Covers a missing PROMPTS or PACK, an unknown option and a failed check such as a
        // non-positive `--max-cost`.
        parsed.error = error.what();
        return parsed;
    }

    if (models->parsed()) {
        parsed.command = Command::models;
    } else if (key_set->parsed()) {
        parsed.command = Command::key_set;
    } else if (key_clear->parsed()) {
        parsed.command = Command::key_clear;
    } else if (key_status->parsed()) {
        parsed.command = Command::key_status;
    } else if (resume->parsed()) {
        parsed.command = Command::resume;
        resume_options.keep_given(r.options);
        parsed.resume = std::move(r);
    } else {
        parsed.command = Command::generate;
        generate_options.keep_given(g);
        keep_if_given(project_opt, project, g.project);
        keep_if_given(out_opt, out, g.out);
        parsed.generate = std::move(g);
    }
    return parsed;
}

}  // namespace orvanta::cli
