#include "core/settings/damaged_file.h"

#include <string>
#include <system_error>

#include "core/pack/file_naming.h"

namespace orvanta {
namespace fs = std::filesystem;

namespace {

bool is_taken(const fs::path& path) {
    std::error_code error;
    const fs::file_status status = fs::symlink_status(path, error);
    if (error && error != std::errc::no_such_file_or_directory) {
        throw fs::filesystem_error("Cannot inspect folder entry", path, error);
    }
    return fs::exists(status);
}

}  // namespace

fs::path set_aside_damaged_file(const fs::path& file, const std::tm& when) {
    fs::path base = file;
    base += DAMAGED_MARK + format_time(when, DAMAGED_TIMESTAMP_FORMAT);
    fs::path aside = base;
    for (int counter = 2; is_taken(aside); ++counter) {
        aside = base;
        aside += "-" + std::to_string(counter);
    }
    fs::rename(file, aside);

    std::error_code error;
    // Through a link this would change the file it points to, which is not ours to change.
    if (fs::is_regular_file(fs::symlink_status(aside, error))) {
        // Best effort: a file owned by someone else keeps its permissions.
        fs::permissions(aside, fs::perms::owner_read | fs::perms::owner_write,
                        fs::perm_options::replace, error);
    }
    return aside;
}

}  // namespace orvanta
