/*
 * Derives the shown project name and its folder name; the folder name starts from the resolved
 * name, so blank input gives the default in both.
 */
#include "services/project_service.h"

#include "unicode.h"

namespace orvanta {

namespace {
constexpr std::string_view _INVALID_CHARS = "<>:\"/\\|?*";
}

std::string resolve_project_name(std::string_view project_name) {
    const std::string_view trimmed = unicode::trim(project_name);
    return trimmed.empty() ? std::string(DEFAULT_PROJECT_NAME) : std::string(trimmed);
}

std::string sanitize_project_folder(std::string_view project_name) {
    std::string name;
    for (const char c : resolve_project_name(project_name)) {
        if (_INVALID_CHARS.find(c) == std::string_view::npos) {
            name.push_back(c);
        }
    }
    // Removing characters can leave spaces at the edges ("a ?" becomes "a "), and a name of only
    // dots or forbidden characters falls back to the default.
    std::string folder(unicode::trim(name));
    while (!folder.empty() && folder.back() == '.') {
        folder.pop_back();
    }
    return folder.empty() ? std::string(DEFAULT_PROJECT_NAME) : folder;
}

}  // namespace orvanta
