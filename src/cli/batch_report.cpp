/*
 * Turns a finished batch into its exit code, its standard-output result and its standard-error
 * summary. exit_code_for ranks the outcome's flags in a fixed order. write_result prints either
 * the pack folder alone or one JSON object with counts, failures and the reported cost.
 * write_summary prints the error, an interruption note, the totals and one line per failure. All
 * three read the same BatchEnd and change nothing in it.
 */
#include "cli/batch_report.h"

#include "cli/exit_codes.h"
#include "core/providers/reported_cost.h"
#include "core/text/json_text.h"

namespace orvanta::cli {

// The checks run in priority order: interruption, then an unavailable model, then the cost limit,
// and only then the key, error and count checks, so an interrupted batch whose key was also
// rejected still ends with EXIT_INTERRUPTED.
int exit_code_for(const BatchEnd& end) {
    const BatchGenerationResult& result = end.outcome.result;
    if (end.interrupted) {
        return EXIT_INTERRUPTED;
    }
    if (end.outcome.model_unavailable) {
        return EXIT_MODEL_UNAVAILABLE;
    }
    if (end.outcome.cost_limit_reached) {
        // Money ran out by the user's own rule; the pack can be finished later.
        return EXIT_SOME_FAILED;
    }
    // For example, 3 images saved, the record not written and the key accepted gives
    // EXIT_SOME_FAILED rather than EXIT_NOTHING_SAVED.
    if (end.outcome.record_not_written && !end.outcome.key_rejected && result.generated > 0) {
        // The images are on disk: not a batch that saved nothing.
        return EXIT_SOME_FAILED;
    }
    // Zero images generated with no error and no rejected key, such as a batch where every image
    // failed, also counts as nothing saved.
    if (end.outcome.key_rejected || !end.outcome.error.empty() || result.generated == 0) {
        return EXIT_NOTHING_SAVED;
    }
    return result.failed > 0 ? EXIT_SOME_FAILED : EXIT_ALL_SAVED;
}

void write_result(std::ostream& out, const BatchEnd& end, bool json) {
    const BatchGenerationResult& result = end.outcome.result;
    if (!json) {
        if (!result.pack_folder.empty()) {
            out << result.pack_folder << '\n';
        }
        return;
    }
    // Without --json only a non-empty pack folder path is printed, so a batch that made no folder
    // prints nothing on standard output.
    Json failures = Json::array();
    for (const auto& failure : result.failures) {
        failures.push_back({{"prompt_index", failure.prompt_index},
                            {"variation", failure.variation_index},
                            {"message", failure.error}});
    }
    // "key_rejected" is reported false whenever the model was unavailable, even when the outcome's
    // key flag is set.
    Json document = {
        {"pack_folder", result.pack_folder.empty() ? Json(nullptr) : Json(result.pack_folder)},
        {"generated", result.generated},
        {"failed", result.failed},
        {"total", result.total_images},
        {"failures", failures},
        {"key_rejected", end.outcome.key_rejected && !end.outcome.model_unavailable},
        {"interrupted", end.interrupted},
        {"error", end.outcome.error.empty() ? Json(nullptr) : Json(end.outcome.error)},
    };
    // Unlike pack_folder and error, which become null, cost_usd is left out of the object entirely
    // when no cost was reported.
    if (result.cost_usd) {
        document["cost_usd"] = *result.cost_usd;
    }
    out << dumps_json(document) << '\n';
}

void write_summary(std::ostream& err, const BatchEnd& end) {
    const BatchGenerationResult& result = end.outcome.result;
    if (!end.outcome.error.empty()) {
        err << end.outcome.error << '\n';
    }
    if (end.interrupted) {
        err << "Interrupted: " << end.outcome.not_requested << " images not requested"
            << (end.outcome.abandoned ? ", requests in flight abandoned" : "") << ".\n";
    }
    err << "Generated " << result.generated << "/" << result.total_images << " images";
    if (result.failed > 0) {
        err << ", " << result.failed << " failed";
    }
    if (result.cost_usd) {
        err << ", reported cost " << format_cost(*result.cost_usd);
    }
    err << ".\n";
    // Failures follow the totals line, indented, in the order result.failures holds them.
    for (const auto& failure : result.failures) {
        err << "  Prompt " << failure.prompt_index << " variation " << failure.variation_index
            << ": " << failure.error << '\n';
    }
}

}  // namespace orvanta::cli
