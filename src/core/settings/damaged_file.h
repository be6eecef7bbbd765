#pragma once

// Keeping a file that cannot be used out of the way of its replacement, so that what was in
// it is never lost: it is renamed, not copied, and so kept byte for byte even when it cannot
// be read.

#include <ctime>
#include <filesystem>

namespace orvanta {

// The part of the new name between the file's name and the time stamp.
inline constexpr const char* DAMAGED_MARK = ".damaged-";
inline constexpr const char* DAMAGED_TIMESTAMP_FORMAT = "%Y%m%d-%H%M%S";

// Renames `file` to `<name>.damaged-<YYYYmmdd-HHMMSS of when>` in the same folder, with "-2",
// "-3" … added when that name is taken, and returns the new path. A link is moved itself,
// not the file it points to; a moved regular file is made readable by its owner alone (it
// may hold a secret). Throws the file-system error, leaving `file` where it was.
std::filesystem::path set_aside_damaged_file(const std::filesystem::path& file,
                                             const std::tm& when);

}  // namespace orvanta
