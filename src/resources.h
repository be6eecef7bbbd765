#pragma once

// Where the read-only assets (assets/logo.png, assets/logo.ico) live, both when the program
// runs from its build tree and when it runs installed.

#include <filesystem>
#include <string_view>

namespace orvanta {

// The application's root directory: the nearest of the program's directory and its
// ancestors that holds assets/logo.png (the source tree, for a program started from its
// build folder) or share/orvanta/assets/logo.png (an installed tree, prefix/bin/orvanta).
// Falls back to the program's own directory when neither is found.
std::filesystem::path project_root();

// The same search starting from a given directory instead of the program's.
std::filesystem::path find_project_root(const std::filesystem::path& start_dir);

// project_root() joined with a relative path such as "assets/logo.png". Does not test that
// the file exists.
std::filesystem::path asset_path(std::string_view relative);

}  // namespace orvanta
