#pragma once

// Reading a prompt file: the editor's "Import .txt" and the terminal's prompt file read it the
// same way. The file work stays out of the widget, which only shows the outcome.

#include <filesystem>
#include <string>
#include <vector>

namespace orvanta {

struct PromptFileImport {
    enum class Outcome {
        loaded,      // `prompts` holds at least one prompt
        no_prompts,  // the file was read but holds only whitespace
        unreadable,  // `error` says why, naming the file
    };
    Outcome outcome = Outcome::unreadable;
    std::vector<std::string> prompts;
    std::string error;
};

// Reads `path` as UTF-8 text (any line ends) and splits it into prompts. Never throws for a
// file that cannot be opened, read or decoded: that is the `unreadable` outcome.
PromptFileImport import_prompt_file(const std::filesystem::path& path);

}  // namespace orvanta
