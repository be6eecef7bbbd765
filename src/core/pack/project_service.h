#pragma once

#include <string>
#include <string_view>

namespace orvanta {

inline constexpr const char* DEFAULT_PROJECT_NAME = "Untitled Project";

// Trimmed name, or "Untitled Project" when nothing is left.
std::string resolve_project_name(std::string_view project_name);
// The project folder's name, one that every common file system accepts: forbidden and control
// characters removed, trimmed, no full stops or spaces at the end, at most 100 code points,
// and a Windows device name ("CON", "lpt1.txt") marked with an underscore after it.
std::string sanitize_project_folder(std::string_view project_name);

}  // namespace orvanta
