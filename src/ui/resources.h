#pragma once

// Where the read-only assets (assets/logo.png, assets/logo.ico) live, both when the program
// runs from a build folder and when it runs installed.

#include <filesystem>
#include <string_view>
#include <vector>

namespace orvanta {

// The folders that may be the root of a program in `program_dir`, most likely first:
//  1. `program_dir` itself: the build places a copy of assets/ beside the program, so a build
//     folder anywhere (inside the checkout or not) runs as it is; so does an unpacked folder;
//  2. `program_dir`/../share/orvanta: the installed layout, prefix/bin/orvanta with the data
//     in prefix/share/orvanta;
//  3. the folders above `program_dir`, nearest first: the source tree, for a program started
//     from a build folder inside the checkout that has no copy of the assets.
std::vector<std::filesystem::path> root_candidates(const std::filesystem::path& program_dir);

// The first of root_candidates(program_dir) that holds assets/logo.png; `program_dir` itself
// when none does (asset_path then names files that do not exist, and the caller reports them).
std::filesystem::path find_project_root(const std::filesystem::path& program_dir);

// The application's root directory: find_project_root of the running program's directory.
std::filesystem::path project_root();

// project_root() joined with a relative path such as "assets/logo.png". Does not test that
// the file exists.
std::filesystem::path asset_path(std::string_view relative);

}  // namespace orvanta
