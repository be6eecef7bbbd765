#pragma once

// Turns `generate`'s arguments into the choices of one batch: given values are checked
// against the catalogues, unset ones come from the window's saved settings (read only), then
// the window's defaults.

#include <filesystem>
#include <string>
#include <variant>

#include "cli/arguments.h"
#include "core/catalogue/image_output.h"

namespace orvanta::cli {

struct BatchChoices {
    std::string service;
    std::string model;
    std::string style;
    std::string aspect;
    int variations = 1;
    std::string project;
    std::string output_folder;
    int jobs = 1;
    ImageOutputOptions output;
};

// The choices, or the message for a bad value (bad usage).
std::variant<BatchChoices, std::string> resolve_choices(const GenerateArguments& args,
                                                        const std::filesystem::path& home_dir);

}  // namespace orvanta::cli
