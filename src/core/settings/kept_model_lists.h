#pragma once

// The services' model lists as last fetched, one file per service in the settings folder
// (`live-models-openrouter.json`, `live-models-openai.json`), so that a start needs no network
// to know them. The program's own cache: a file it cannot use is ignored and replaced by the
// next fetch.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/catalogue/live_models.h"

namespace orvanta {

std::filesystem::path kept_list_path(const std::filesystem::path& settings_dir,
                                     const std::string& service);

struct KeptList {
    std::optional<LiveModelList> list;
    // Set when a file exists but cannot be used: the console line naming it and why.
    std::optional<std::string> ignored_line;
};

// No file: no list and no line. Never throws.
KeptList read_kept_list(const std::filesystem::path& settings_dir, const std::string& service);

// Replaces the service's file whole, readable by its owner alone. Throws the file-system error.
void keep_list(const std::filesystem::path& settings_dir, const std::string& service,
               const LiveModelList& list);

// Reads every service's kept list and installs it in the catalogue. Returns the console lines
// of the files that were ignored.
std::vector<std::string> load_kept_lists(const std::filesystem::path& settings_dir);

// The service has no installed list, or only one older than a day: time to fetch anew.
bool live_list_due(const std::string& service);

}  // namespace orvanta
