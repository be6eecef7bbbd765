#include "services/atomic_write.h"

#include <cerrno>
#include <optional>
#include <random>
#include <string>
#include <system_error>

#include "text_encoding.h"

#if defined(__unix__) || defined(__APPLE__)
#include <fcntl.h>
#include <unistd.h>
#define ORVANTA_HAVE_FSYNC 1
#endif

namespace orvanta {
namespace fs = std::filesystem;

namespace {

// A name no other writer (a second running copy included) picks at the same moment.
fs::path temporary_sibling(const fs::path& target) {
    static constexpr char HEX[] = "0123456789abcdef";
    std::random_device entropy;
    std::string suffix;
    for (int i = 0; i < 4; ++i) {
        auto bits = entropy();
        for (int j = 0; j < 8; ++j, bits >>= 4) {
            suffix += HEX[bits & 0xF];
        }
    }
    fs::path temp = target;
    temp += "." + suffix + ".tmp";
    return temp;
}

#ifdef ORVANTA_HAVE_FSYNC
// Without this, a power cut shortly after the rename can leave an empty file on
// file systems that delay writing the data behind the rename.
void flush_to_disk(const fs::path& path, int flags) {
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0) {
        throw fs::filesystem_error("cannot open for flushing", path,
                                   std::error_code(errno, std::generic_category()));
    }
    const int result = ::fsync(fd);
    const int saved_errno = errno;
    ::close(fd);
    if (result != 0) {
        throw fs::filesystem_error("cannot flush to disk", path,
                                   std::error_code(saved_errno, std::generic_category()));
    }
}
#endif

std::optional<fs::perms> permissions_of(const fs::path& path) {
    std::error_code ec;
    const auto status = fs::status(path, ec);
    if (ec || !fs::exists(status)) {
        return std::nullopt;
    }
    return status.permissions();
}

void set_permissions(const fs::path& path, fs::perms perms) {
    std::error_code ignored;
    fs::permissions(path, perms, fs::perm_options::replace, ignored);
}

}  // namespace

void write_text_atomically(const fs::path& link_or_file, std::string_view text,
                           const fs::path& permissions_from) {
    // A settings file kept elsewhere and linked into place stays linked: replace the file
    // the link points to, not the link.
    fs::path target = link_or_file;
    std::error_code ec;
    if (fs::is_symlink(link_or_file, ec)) {
        const fs::path resolved = fs::canonical(link_or_file, ec);
        if (!ec) {
            target = resolved;
        }
    }
    const fs::path temp = temporary_sibling(target);
    const fs::path& source = permissions_from.empty() ? target : permissions_from;
    try {
        // Created empty and closed to everyone but the owner before any content goes in:
        // the text may carry a secret that the file being replaced (or copied) kept
        // protected, and the new file must not show it to others even for a moment.
        write_text(temp, {});
        const fs::perms final_perms = permissions_of(source).value_or(
            permissions_of(temp).value_or(fs::perms::owner_read | fs::perms::owner_write));
        set_permissions(temp, fs::perms::owner_read | fs::perms::owner_write);
        write_text(temp, text);
        set_permissions(temp, final_perms);
#ifdef ORVANTA_HAVE_FSYNC
        flush_to_disk(temp, O_RDONLY);
#endif
        fs::rename(temp, target);
    } catch (...) {
        std::error_code ignored;
        fs::remove(temp, ignored);
        throw;
    }
#ifdef ORVANTA_HAVE_FSYNC
    // The rename itself becomes durable with the folder's entry; the new content is
    // already safe, so a failure here is not worth failing the save for.
    try {
        flush_to_disk(target.has_parent_path() ? target.parent_path() : fs::path("."),
                      O_RDONLY | O_DIRECTORY);
    } catch (const fs::filesystem_error&) {
    }
#endif
}

}  // namespace orvanta
