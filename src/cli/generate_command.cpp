/*
 * Runs `generate` from parsed arguments to an exit code. It resolves the choices, reads the
 * prompts, loads any references, and fills a `BatchRequest`. The batch then either goes to a
 * dry-run plan, or through the cost check and key lookup to `run_batch`. Each failing step writes
 * its message to `streams.err` and returns its own exit code: usage for bad choices, no-input for
 * prompts, the loader's code for references, usage for the cost limit and nothing-saved for a
 * missing key. A dry run returns before the cost check and the key lookup.
 */
#include "cli/generate_command.h"

#include <istream>
#include <ostream>
#include <variant>

#include "cli/batch_run.h"
#include "cli/choices.h"
#include "cli/dry_run.h"
#include "cli/exit_codes.h"
#include "cli/key_commands.h"
#include "cli/references.h"
#include "core/batch/batch_driver.h"
#include "core/pack/pack_reading.h"
#include "core/prompts/prompt_import.h"
#include "core/prompts/prompt_parser.h"
#include "core/text/text_encoding.h"

namespace orvanta::cli {

namespace {

// The prompts, or the message for an unusable input.
std::variant<std::vector<std::string>, std::string> read_prompts(const std::string& file,
                                                                 std::istream& in) {
    // "-" reads the prompts from standard input. Any other value is a path handed to
    // `import_prompt_file`.
    if (file == "-") {
        // Bounded like a pack's prompts.txt: a producer that never stops must not fill memory.
        std::string raw;
        // Reads in 64 KiB chunks. The loop condition also takes the last short chunk, where `read`
        // fails but `gcount` is still positive.
        char buffer[65536];
        while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
            // Checked before appending, so `raw` never grows past `MAX_PACK_PROMPTS_BYTES`. The
            // message gives the limit in whole MiB, truncated.
            if (raw.size() + static_cast<std::size_t>(in.gcount()) > MAX_PACK_PROMPTS_BYTES) {
                return "Standard input holds more than " +
                       std::to_string(MAX_PACK_PROMPTS_BYTES / (1024 * 1024)) + " MiB of prompts.";
            }
            raw.append(buffer, static_cast<std::size_t>(in.gcount()));
        }
        std::string text;
        try {
            // Line ends as a file read would give them: CR LF and a lone CR become LF.
            text = decode_text(raw, "Standard input");
        } catch (const DecodingError&) {
            // Only a decoding failure becomes a message; other exceptions pass to the caller.
            return std::string("Standard input is not UTF-8 text.");
        }
        std::vector<std::string> prompts = parse_prompts(text);
        // Input that parses to no prompt is refused like a missing file, ending with
        // `EXIT_NO_INPUT`.
        if (prompts.empty()) {
            return std::string("Standard input holds no prompt.");
        }
        return prompts;
    }
    const PromptFileImport imported = import_prompt_file(file);
    switch (imported.outcome) {
        case PromptFileImport::Outcome::loaded:
            return imported.prompts;
        case PromptFileImport::Outcome::no_prompts:
            return "The prompt file holds no prompt: " + file;
        case PromptFileImport::Outcome::unreadable:
            // An unreadable file, or any outcome not listed, falls through to the importer's own
            // error text.
            break;
    }
    return "Cannot read the prompt file. " + imported.error;
}

}  // namespace

int generate(const GenerateArguments& args, CliStreams& streams, CliServices& services) {
    // Yields either the resolved choices or a usage message.
    auto resolved = resolve_choices(args, services.home_dir);
    if (const auto* message = std::get_if<std::string>(&resolved)) {
        streams.err << *message << '\n';
        return EXIT_USAGE;
    }
    const BatchChoices& choices = std::get<BatchChoices>(resolved);

    // Prompts are checked before references, so a bad prompt file is reported with `EXIT_NO_INPUT`
    // even when the references are bad too.
    auto read = read_prompts(args.prompt_file, streams.in);
    if (const auto* message = std::get_if<std::string>(&read)) {
        streams.err << *message << '\n';
        return EXIT_NO_INPUT;
    }

    BatchRequest batch;
    // The service and model must accept references before any file is loaded, so an unsupported
    // model is refused without reading an image.
    if (!args.references.empty() || args.anchor_first) {
        if (const auto refusal = references_not_taken(choices.service, choices.model)) {
            streams.err << *refusal << '\n';
            return EXIT_USAGE;
        }
        auto loaded = load_given_references(args.references);
        if (const auto* refused = std::get_if<ReferencesRefused>(&loaded)) {
            streams.err << refused->message << '\n';
            // The loader chooses the exit code, not this command.
            return refused->exit_code;
        }
        batch.references = std::get<std::vector<ReferenceImage>>(std::move(loaded));
        batch.anchor_first = args.anchor_first;
    }
    // The variant holds prompts here because the message case has already returned.
    batch.prompts = std::move(std::get<std::vector<std::string>>(read));
    batch.output_folder = choices.output_folder;
    batch.project_name = choices.project;
    batch.provider = choices.service;
    batch.model = choices.model;
    batch.aspect_ratio = choices.aspect;
    batch.variations = choices.variations;
    batch.style = choices.style;
    batch.output = choices.output;

    if (args.dry_run) {
        // A plan needs no key; with one, OpenRouter says what it may still spend.
        batch.api_key = find_api_key_quietly(args.api_key_file, services).value_or("");
        return print_plan(batch, args.json, streams, services);
    }
    // The image count is worked out as `print_plan` does. A refusal returns before the key lookup,
    // so nothing is requested.
    if (args.max_cost_usd) {
        const int images = static_cast<int>(batch.prompts.size()) * batch.variations;
        if (const auto refusal =
                quote_above_limit(quote_for(batch, images, services), *args.max_cost_usd)) {
            streams.err << *refusal << '\n';
            return EXIT_USAGE;
        }
    }

    // `find_api_key` has already written the reason when it returns nothing.
    std::optional<std::string> api_key = find_api_key(args.api_key_file, streams, services);
    if (!api_key) {
        return EXIT_NOTHING_SAVED;
    }
    batch.api_key = std::move(*api_key);

    BatchRunSettings settings;
    settings.jobs = choices.jobs;
    settings.json = args.json;
    settings.quiet = args.quiet;
    settings.max_cost_usd = args.max_cost_usd;
    // For example, 5 prompts with 2 variations open with "10 images from 5 prompts with" followed
    // by the service, the model and the concurrency text.
    settings.opening_line = std::to_string(batch.prompts.size() * batch.variations) +
                            " images from " + std::to_string(batch.prompts.size()) +
                            " prompts with " + batch.provider + " " + batch.model + ", " +
                            requests_at_a_time(choices.jobs) + ".";
    return run_batch(batch, settings, streams, services);
}

}  // namespace orvanta::cli
