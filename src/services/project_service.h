#pragma once

#include <string>
#include <string_view>

namespace orvanta {

inline constexpr const char* DEFAULT_PROJECT_NAME = "Untitled Project";

// Trimmed name, or "Untitled Project" when nothing is left.
std::string resolve_project_name(std::string_view project_name);
// The project folder's name: forbidden characters removed, trimmed, no trailing full stops.
std::string sanitize_project_folder(std::string_view project_name);

}  // namespace orvanta
