/*
 * Finishes a pack folder by requesting only the images it still misses. resume resolves the
 * service, model and output with the pack folder as the destination, reads the pack, and settles
 * size, style and variations from its record or from the options. It then lists the missing
 * positions and checks the pack's references. Each refusal prints one line and returns its exit
 * code before any key is asked for. With nothing missing, it writes the result at once; otherwise
 * it finds the key, checks the cost limit and passes a request marked as a finish to run_batch.
 */
#include "cli/resume_command.h"

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <variant>
#include <vector>

#include "cli/batch_report.h"
#include "cli/batch_run.h"
#include "cli/choices.h"
#include "cli/dry_run.h"
#include "cli/exit_codes.h"
#include "cli/key_commands.h"
#include "cli/references.h"
#include "core/batch/batch_driver.h"
#include "core/pack/pack_finishing.h"
#include "core/pack/pack_reading.h"

namespace orvanta::cli {

namespace {

struct PackSettings {
    std::string aspect;
    std::string style;
    int variations = 1;
};

// For example, 1 gives "1 variation per prompt" and 3 gives "3 variations per prompt".
std::string per_prompt(int variations) {
    return std::to_string(variations) + (variations == 1 ? " variation" : " variations") +
           " per prompt";
}

// The size, style and variations to finish the pack with. Its record's when it has one: the
// images already there were made with those, so options may only repeat them. Without a
// record, the options' (or their defaults), which must fit the names of the images already
// there; size and style cannot be told from the images.
std::variant<PackSettings, std::string> settings_for(const GenerateArguments& given,
                                                     const BatchChoices& chosen,
                                                     const SavedPack& pack) {
    if (pack.metadata) {
        const PackMetadata& record = *pack.metadata;
        const auto differs = [](const std::string& option, const std::string& own) {
            return option + " differs from the pack's own " + own +
                   " (metadata.json): leave it out, the pack keeps its settings.";
        };
        // Each option is compared only when it is given, and one that repeats the record passes.
        if (given.aspect && *given.aspect != record.image_size) {
            return differs("--aspect " + *given.aspect, "image size " + record.image_size);
        }
        if (given.style && *given.style != record.style) {
            return differs("--style " + *given.style, "style " + record.style);
        }
        if (given.variations && *given.variations != record.variations) {
            return differs("--variations " + std::to_string(*given.variations),
                           per_prompt(record.variations));
        }
        return PackSettings{record.image_size, record.style, record.variations};
    }
    // Without a record, the variation count must fit the image names already in the folder,
    // because the names depend on that count.
    const std::optional<std::string> misfit =
        image_name_not_made_with(pack.folder, chosen.variations);
    if (misfit) {
        // The wording tells apart a count the user gave, which must be corrected, from the
        // default, which the user should replace by passing --variations.
        const std::string holds =
            "The pack holds " + *misfit + ", which " + per_prompt(chosen.variations) +
            (given.variations ? "" : " (the default)") + " would not have made";
        if (given.variations) {
            return holds + ": give the number of variations the pack was made with.";
        }
        return holds +
               ", and it has no metadata.json to say otherwise: pass --variations with the "
               "number the pack was made with.";
    }
    return PackSettings{chosen.aspect, chosen.style, chosen.variations};
}

}  // namespace

int resume(const ResumeArguments& args, CliStreams& streams, CliServices& services) {
    GenerateArguments wanted = args.options;
    // The pack already has its project and its place: neither is looked up nor created.
    wanted.project = std::string();
    wanted.out = args.pack_folder;
    // Resolution fails only with a message, and that is reported as a usage error.
    auto resolved = resolve_choices(wanted, services.home_dir);
    if (const auto* message = std::get_if<std::string>(&resolved)) {
        streams.err << *message << '\n';
        return EXIT_USAGE;
    }
    const BatchChoices& choices = std::get<BatchChoices>(resolved);

    SavedPack pack;
    std::variant<PackSettings, std::string> settings;
    std::vector<int> missing;
    // Reading the pack and listing what it misses both touch the file system, so both pack-format
    // errors and file-system errors become EXIT_NO_INPUT.
    try {
        pack = read_saved_pack(args.pack_folder);
        settings = settings_for(args.options, choices, pack);
        // Missing positions are listed only once the settings are accepted, because they depend on
        // the variation count.
        if (const auto* pack_settings = std::get_if<PackSettings>(&settings)) {
            missing = missing_positions(pack.folder, static_cast<int>(pack.prompts.size()),
                                        pack_settings->variations);
        }
    } catch (const PackReadError& error) {
        streams.err << error.what() << '\n';
        return EXIT_NO_INPUT;
    } catch (const std::filesystem::filesystem_error& error) {
        streams.err << "Cannot read the pack folder (" << error.code().message()
                    << "): " << error.path1().string() << '\n';
        return EXIT_NO_INPUT;
    }
    if (const auto* message = std::get_if<std::string>(&settings)) {
        streams.err << *message << '\n';
        return EXIT_USAGE;
    }
    const PackSettings& chosen = std::get<PackSettings>(settings);
    const int prompt_count = static_cast<int>(pack.prompts.size());
    // When every position is missing (for example, 3 prompts at 2 variations with all 6 missing)
    // and there is no record, the settings that will be used are announced unless quiet mode is
    // on.
    if (!pack.metadata && !args.options.quiet &&
        static_cast<int>(missing.size()) == prompt_count * chosen.variations) {
        // Neither a record nor an image says how the pack was meant to be made.
        streams.err << "The pack has no metadata.json and no image yet: finishing it at "
                    << chosen.aspect << ", style " << chosen.style << ", "
                    << per_prompt(chosen.variations) << " (--aspect, --style and --variations "
                    << "choose otherwise).\n";
    }

    // Exactly what the rest of the pack was drawn after, whatever the options say now.
    auto finishing =
        references_for_finishing(pack, args.options.references, args.options.anchor_first);
    if (const auto* refused = std::get_if<ReferencesRefused>(&finishing)) {
        streams.err << refused->message << '\n';
        return refused->exit_code;
    }
    FinishingReferences& references = std::get<FinishingReferences>(finishing);
    // The model check applies only when something would actually be sent as a reference: the
    // pack's images or an anchor.
    if (!references.references.empty() || references.anchor_first) {
        if (const auto refusal = references_not_taken(choices.service, choices.model)) {
            streams.err << *refusal << '\n';
            return EXIT_USAGE;
        }
    }

    // With nothing missing, the result names the pack and the command exits as all saved, without
    // asking for a key.
    if (missing.empty()) {
        if (!args.options.quiet) {
            streams.err << NOTHING_MISSING_LINE << '\n';
        }
        BatchEnd end;
        end.outcome.result.pack_folder = pack.folder.string();
        end.outcome.result.prompt_count = prompt_count;
        end.outcome.result.variations = chosen.variations;
        write_result(streams.out, end, args.options.json);
        return EXIT_ALL_SAVED;
    }

    std::optional<std::string> api_key = find_api_key(args.options.api_key_file, streams, services);
    // Without a key no request can be made, so the exit code says nothing was saved.
    if (!api_key) {
        return EXIT_NOTHING_SAVED;
    }

    BatchRequest batch;
    batch.prompts = std::move(pack.prompts);
    batch.provider = choices.service;
    batch.model = choices.model;
    batch.api_key = std::move(*api_key);
    batch.aspect_ratio = chosen.aspect;
    batch.variations = chosen.variations;
    batch.style = chosen.style;
    batch.output = choices.output;
    batch.references = std::move(references.references);
    batch.anchor_first = references.anchor_first;
    // What is missing is looked at again once the run holds the pack: another run may be
    // saving images into it right now.
    batch.finish = PackToFinish{pack.folder, pack.project, pack.created};

    if (args.options.max_cost_usd) {
        // What it misses now; the run counts again once it holds the pack.
        const auto missing = missing_positions(pack.folder, prompt_count, chosen.variations);
        // The quote covers only the images still missing, for example 4 of 12, not the whole pack.
        if (const auto refusal =
                quote_above_limit(quote_for(batch, static_cast<int>(missing.size()), services),
                                  *args.options.max_cost_usd)) {
            streams.err << *refusal << '\n';
            return EXIT_USAGE;
        }
    }

    BatchRunSettings run;
    run.jobs = choices.jobs;
    run.max_cost_usd = args.options.max_cost_usd;
    run.json = args.options.json;
    run.quiet = args.options.quiet;
    // The missing count comes in as an argument rather than from the list computed here. With 3
    // prompts at 2 variations and one image missing, the line reads "1 missing image of 6 with …".
    run.finishing_line = [all = prompt_count * chosen.variations, service = batch.provider,
                          model = batch.model, jobs = choices.jobs](std::size_t missing_count) {
        return std::to_string(missing_count) +
               (missing_count == 1 ? " missing image of " : " missing images of ") +
               std::to_string(all) + " with " + service + " " + model + ", " +
               requests_at_a_time(jobs) + ".";
    };
    return run_batch(batch, run, streams, services);
}

}  // namespace orvanta::cli
