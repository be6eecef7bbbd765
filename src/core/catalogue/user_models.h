#pragma once

// The models a user adds in `~/.orvanta/models.json`. The services add and retire model
// identifiers faster than any release, so the user can name a new one without waiting. The
// file is read once at start and never written; a file with any fault is ignored as a whole,
// so a half-understood list never sends a wrong identifier.

#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/catalogue/model_endpoint.h"

namespace orvanta {

inline constexpr const char* USER_MODELS_FILE_NAME = "models.json";
// A list of models is a few kilobytes; anything this large is not one, and it is read while
// the window starts.
inline constexpr std::size_t MAX_USER_MODELS_FILE_BYTES = 1024 * 1024;

struct UserModel {
    // The label in the model menu and for `--model`, trimmed.
    std::string name;
    // The identifier sent to the service.
    std::string id;
    // OpenRouter only; unset: the rule the built-in models follow (by identifier).
    std::optional<ModelEndpoint> endpoint;
    // What one image of this model costs in US dollars, as the user knows it; first in line
    // for the price quote.
    std::optional<double> price_per_image_usd;
};

// Service name -> its entries, in file order.
using UserModels = std::map<std::string, std::vector<UserModel>>;

// The models of a file's text, or its first fault as a sentence ("OpenRouter entry 2 has no
// \"id\"."). Members of an entry other than name, id, endpoint and price_per_image_usd are
// ignored, so a file written for a later version still loads.
std::variant<UserModels, std::string> parse_user_models(std::string_view text);

// `models.json` in the settings folder (`~/.orvanta/`).
std::filesystem::path user_models_path(const std::filesystem::path& settings_dir);

struct UserModelsFile {
    UserModels models;
    // Set when the file exists but is ignored: the console line naming the file and its fault.
    std::optional<std::string> ignored_line;
};

// No file: no models and no line. Never throws.
UserModelsFile read_user_models(const std::filesystem::path& settings_dir);

// Reads the settings folder's file and installs its models in the catalogue, replacing any
// installed before (the built-in models alone when there is no file or it is ignored).
// Returns the console line of an ignored file; the caller shows it where its user looks.
std::optional<std::string> load_user_models(const std::filesystem::path& settings_dir);

}  // namespace orvanta
