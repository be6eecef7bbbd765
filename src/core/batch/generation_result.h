#pragma once

#include <optional>
#include <string>
#include <vector>

namespace orvanta {

// One image that failed after all attempts.
struct GenerationFailure {
    int prompt_index = 0;
    int variation_index = 0;
    std::string prompt_preview;  // single line, at most 80 code points
    std::string error;           // message of the last attempt's error
};

// Summary of one batch run; the texts the window shows are derived on demand.
struct BatchGenerationResult {
    int generated = 0;
    int failed = 0;
    int prompt_count = 0;
    int variations = 0;
    int total_images = 0;
    std::string pack_folder;
    std::string last_error;
    std::vector<GenerationFailure> failures;
    // What the service reported the batch's requests cost (US dollars), failed attempts
    // included; nothing when it reported no cost.
    std::optional<double> cost_usd;

    bool is_full_success() const;
    bool is_partial_success() const;
    std::string success_title() const;
    std::string failure_summary() const;
    std::vector<std::string> completion_messages() const;
};

}  // namespace orvanta
