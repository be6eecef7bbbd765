/*
 * Keeps each service's live model list in a JSON file in the settings folder between runs.
 * load_kept_lists reads every provider's file, installs what it finds and collects a line for each
 * file it had to ignore. keep_list writes a list back, and live_list_due tells whether a service's
 * installed list should be fetched again.
 */
#include "core/settings/kept_model_lists.h"

#include <algorithm>
#include <cctype>
#include <system_error>

#include "core/catalogue/ai_providers.h"
#include "core/files/atomic_write.h"
#include "core/text/text_encoding.h"

namespace orvanta {

namespace fs = std::filesystem;

// Lowercases the service name: "OpenRouter" gives live-models-openrouter.json.
fs::path kept_list_path(const fs::path& settings_dir, const std::string& service) {
    std::string name = service;
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return settings_dir / ("live-models-" + name + ".json");
}

KeptList read_kept_list(const fs::path& settings_dir, const std::string& service) {
    const fs::path path = kept_list_path(settings_dir, service);
    std::error_code error;
    // symlink_status makes a link count as present even when it points nowhere. A missing file, or
    // one whose status cannot be read, gives neither a list nor a line.
    if (!fs::exists(fs::symlink_status(path, error))) {
        return {};
    }
    std::string fault;
    try {
        auto parsed = parse_live_list_file(read_text_bounded(path, MAX_KEPT_LIST_BYTES));
        if (auto* list = std::get_if<LiveModelList>(&parsed)) {
            return {std::move(*list), std::nullopt};
        }
        fault = std::get<std::string>(parsed);
    } catch (const std::exception& failure) {
        fault = failure.what();
    }
    return {std::nullopt,
            "Kept model list " + path.string() + " ignored (" + fault + "); it is fetched again."};
}

void keep_list(const fs::path& settings_dir, const std::string& service,
               const LiveModelList& list) {
    fs::create_directories(settings_dir);
    const fs::path path = kept_list_path(settings_dir, service);
    std::error_code error;
    if (!fs::exists(fs::symlink_status(path, error))) {
        try {
            create_owner_only_file(path);
        } catch (const fs::filesystem_error&) {
            // Another process made it meanwhile; its permissions are set below.
        }
    }
    // Renamed over the name itself: a link there is replaced, never written through.
    replace_text_file(path, live_list_file_text(list));
    // Permissions are set again after the replacement, so the new file is owner-only whoever
    // created it.
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write,
                    fs::perm_options::replace);
}

std::vector<std::string> load_kept_lists(const fs::path& settings_dir) {
    std::vector<std::string> lines;
    for (const std::string& service : PROVIDER_OPTIONS) {
        KeptList kept = read_kept_list(settings_dir, service);
        if (kept.ignored_line) {
            lines.push_back(std::move(*kept.ignored_line));
        }
        // install_live_models is called for every provider, even when no list was read.
        install_live_models(service, std::move(kept.list));
    }
    return lines;
}

bool live_list_due(const std::string& service) {
    const auto list = installed_live_models(service);
    return !list || !list->fresh();
}

}  // namespace orvanta
