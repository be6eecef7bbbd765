/*
 * Derives the texts the window shows at the end of a batch from a BatchGenerationResult's counts
 * and failures: a title, a failure summary and the full list of completion messages. Each
 * failure's prompt preview is shortened again to 60 code points for these texts.
 */
#include "core/batch/generation_result.h"

#include "core/text/unicode.h"

namespace orvanta {

namespace {

constexpr std::size_t SUMMARY_PREVIEW_LENGTH = 60;

// Counts code points, not bytes, so a multi-byte character is never cut in half; a longer preview
// keeps 57 code points plus "...", exactly 60, so an 80-point preview loses 23 code points.
std::string summary_preview(const std::string& preview) {
    if (unicode::code_point_length(preview) <= SUMMARY_PREVIEW_LENGTH) {
        return preview;
    }
    return std::string(unicode::take_code_points(preview, SUMMARY_PREVIEW_LENGTH - 3)) + "...";
}

// "{error} — "{preview}"" with the em dash between.
std::string error_with_preview(const GenerationFailure& failure) {
    return failure.error + " \u2014 \"" + summary_preview(failure.prompt_preview) + "\"";
}

}  // namespace

// An empty batch (total_images 0) is never a full success, even though nothing failed.
bool BatchGenerationResult::is_full_success() const {
    return total_images > 0 && failed == 0;
}

bool BatchGenerationResult::is_partial_success() const {
    // Needs at least one saved and one failed image; a batch where every image failed is neither
    // full nor partial success.
    return generated > 0 && failed > 0;
}

std::string BatchGenerationResult::success_title() const {
    if (is_full_success()) {
        return "\u2705 Image Pack created successfully!";
    }
    if (is_partial_success()) {
        return std::to_string(generated) + " of " + std::to_string(total_images) +
               " images generated.";
    }
    return "Generation finished with no images saved.";
}

std::string BatchGenerationResult::failure_summary() const {
    if (failures.empty()) {
        // Without any per-image record, the batch's last error stands alone, and it may be empty.
        return last_error;
    }
    const GenerationFailure& first = failures.front();
    if (failures.size() == 1) {
        return "Prompt " + std::to_string(first.prompt_index) + " failed (variation " +
               std::to_string(first.variation_index) + "): " + error_with_preview(first);
    }
    return std::to_string(failed) + " images failed. Prompt " + std::to_string(first.prompt_index) +
           " (variation " + std::to_string(first.variation_index) +
           "): " + error_with_preview(first);
}

std::vector<std::string> BatchGenerationResult::completion_messages() const {
    // Nothing saved gives a single message, with the failure summary appended only when it is not
    // empty.
    if (generated == 0) {
        const std::string summary = failure_summary();
        return {summary.empty() ? "No images were generated."
                                : "No images were generated. " + summary};
    }
    std::vector<std::string> messages{success_title(),
                                      std::to_string(generated) + " images created."};
    if (is_partial_success()) {
        messages.push_back(failure_summary());
        // Starts at 1 because failure_summary already names the first failure.
        for (std::size_t i = 1; i < failures.size(); ++i) {
            messages.push_back("Prompt " + std::to_string(failures[i].prompt_index) +
                               " (variation " + std::to_string(failures[i].variation_index) +
                               "): " + error_with_preview(failures[i]));
        }
    }
    messages.push_back(std::to_string(prompt_count) + " prompts.");
    if (variations > 1) {
        messages.push_back(std::to_string(variations) + " variations each.");
    }
    return messages;
}

}  // namespace orvanta
