#include "core/files/atomic_write.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "core/text/text_encoding.h"
#include "core/text/unicode.h"

#if defined(__unix__) || defined(__APPLE__)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#define ORVANTA_POSIX_FILES 1
#endif

namespace orvanta {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view HEX_DIGITS = "0123456789abcdef";
// The temporary file of `name` is `name.<TEMP_SUFFIX_DIGITS hex digits>.tmp`.
constexpr std::size_t TEMP_SUFFIX_DIGITS = 32;
constexpr std::string_view TEMP_EXTENSION = ".tmp";

// Random enough that no other writer (a second running copy included) picks it at the same
// moment.
std::string random_suffix() {
    std::random_device entropy;
    std::string suffix;
    while (suffix.size() < TEMP_SUFFIX_DIGITS) {
        auto bits = entropy();
        for (int j = 0; j < 8; ++j, bits >>= 4) {
            suffix += HEX_DIGITS[bits & 0xF];
        }
    }
    return suffix;
}

fs::path temporary_sibling(const fs::path& target) {
    fs::path temp = target;
    temp += "." + random_suffix() + std::string(TEMP_EXTENSION);
    return temp;
}

// `.<name>.<hex digits>.tmp`: hidden, and matching no pattern that the file's own name matches.
fs::path hidden_temporary_sibling(const fs::path& target) {
    return target.parent_path() /
           ("." + target.filename().string() + "." + random_suffix() + std::string(TEMP_EXTENSION));
}

// Whether `candidate` is a name that temporary_sibling gives for a file called `target_name`.
bool is_temporary_name_of(const std::string& target_name, const std::string& candidate) {
    const std::size_t length = target_name.size() + 1 + TEMP_SUFFIX_DIGITS + TEMP_EXTENSION.size();
    if (candidate.size() != length || !candidate.starts_with(target_name) ||
        candidate[target_name.size()] != '.' || !candidate.ends_with(TEMP_EXTENSION)) {
        return false;
    }
    const std::string_view digits =
        std::string_view(candidate).substr(target_name.size() + 1, TEMP_SUFFIX_DIGITS);
    return std::all_of(digits.begin(), digits.end(),
                       [](char c) { return HEX_DIGITS.find(c) != std::string_view::npos; });
}

// The file a save replaces: a settings file kept elsewhere and linked into place stays
// linked, so the file the link points to is replaced, not the link.
fs::path replaced_file(const fs::path& link_or_file) {
    std::error_code ec;
    if (fs::is_symlink(link_or_file, ec)) {
        fs::path resolved = fs::canonical(link_or_file, ec);
        if (!ec) {
            return resolved;
        }
    }
    return link_or_file;
}

// What an ordinary new file gets: read and write for everyone, less the process's
// file-creation mask. The mask is read without changing it (umask() changes it for every
// thread while it is being read); where it cannot be read, owner-only is the safe answer.
fs::perms default_new_file_permissions() {
    constexpr auto OWNER_ONLY = fs::perms::owner_read | fs::perms::owner_write;
#if defined(__linux__)
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with("Umask:")) {
            char* end = nullptr;
            const unsigned long mask = std::strtoul(line.c_str() + 6, &end, 8);
            if (end == line.c_str() + 6) {
                break;
            }
            return static_cast<fs::perms>(0666UL & ~mask) & fs::perms::all;
        }
    }
#endif
    return OWNER_ONLY;
}

#ifdef ORVANTA_POSIX_FILES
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

#ifndef ORVANTA_POSIX_FILES
void set_permissions(const fs::path& path, fs::perms perms) {
    std::error_code ignored;
    fs::permissions(path, perms, fs::perm_options::replace, ignored);
}
#endif

}  // namespace

void create_owner_only_file(const fs::path& path) {
#ifdef ORVANTA_POSIX_FILES
    // The mode is given at creation, so there is no moment in which others may open the file,
    // and O_EXCL refuses an entry that is already there (a link planted under the name
    // included) instead of writing through it.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        throw fs::filesystem_error("Cannot create file", path,
                                   std::error_code(errno, std::generic_category()));
    }
    ::close(fd);
#else
    std::error_code ec;
    if (fs::exists(fs::symlink_status(path, ec))) {
        throw fs::filesystem_error("Cannot create file", path,
                                   std::make_error_code(std::errc::file_exists));
    }
    write_text(path, {});
    set_permissions(path, fs::perms::owner_read | fs::perms::owner_write);
#endif
}

int remove_stale_temporaries(const fs::path& target, std::chrono::seconds min_age) {
    // Both the name given and the file a link points to: the save writes beside the latter,
    // and the former is where it wrote before the file was linked.
    std::vector<fs::path> targets{target};
    if (const fs::path resolved = replaced_file(target); resolved != target) {
        targets.push_back(resolved);
    }
    const auto now = fs::file_time_type::clock::now();
    int removed = 0;
    for (const fs::path& t : targets) {
        const std::string target_name = t.filename().string();
        std::error_code ec;
        const fs::path folder = t.has_parent_path() ? t.parent_path() : fs::path(".");
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            const fs::path& entry = it->path();
            std::error_code entry_ec;
            if (!is_temporary_name_of(target_name, entry.filename().string()) ||
                !fs::is_regular_file(fs::symlink_status(entry, entry_ec))) {
                continue;
            }
            const auto changed = fs::last_write_time(entry, entry_ec);
            if (entry_ec || now - changed < min_age) {
                continue;
            }
            if (fs::remove(entry, entry_ec)) {
                ++removed;
            }
        }
    }
    return removed;
}

namespace {

#ifdef ORVANTA_POSIX_FILES
[[noreturn]] void fail_file(const char* what, const fs::path& path, int error) {
    throw fs::filesystem_error(what, path,
                               std::error_code(error != 0 ? error : EIO, std::generic_category()));
}

void write_fully(int fd, std::string_view bytes, const fs::path& path) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            fail_file("Cannot write file", path, errno);
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}
#endif

// Creates `temp`, writes `bytes` into it, gives it `final_perms`, flushes it to disk and renames
// it over `target`; removes `temp` when any of it fails.
void replace_through_temporary(const fs::path& target, const fs::path& temp, fs::perms final_perms,
                               std::string_view bytes) {
#ifdef ORVANTA_POSIX_FILES
    // Owner-only from its creation until the content is complete: the content may carry a
    // secret that the file being replaced (or copied) kept protected, and a save cut short
    // leaves the temporary file behind, which must then show no more than that file does.
    // Everything goes through the descriptor that created the file exclusively: reopening the
    // name would let whatever was put there in between be written, changed or flushed instead.
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        fail_file("Cannot create file", temp, errno);
    }
    try {
        write_fully(fd, bytes, temp);
        // A file system that keeps no permissions (a FAT stick) refuses this; the content is
        // still worth keeping.
        (void)::fchmod(fd, static_cast<mode_t>(final_perms));
        // Without this, a power cut shortly after the rename can leave an empty file on file
        // systems that delay writing the data behind the rename.
        if (::fsync(fd) != 0) {
            fail_file("cannot flush to disk", temp, errno);
        }
        const int closed = ::close(fd);
        fd = -1;
        if (closed != 0) {
            fail_file("Cannot write file", temp, errno);
        }
        fs::rename(temp, target);
    } catch (...) {
        if (fd >= 0) {
            ::close(fd);
        }
        std::error_code ignored;
        fs::remove(temp, ignored);
        throw;
    }
    // The rename itself becomes durable with the folder's entry; the new content is
    // already safe, so a failure here is not worth failing the save for.
    try {
        flush_to_disk(target.has_parent_path() ? target.parent_path() : fs::path("."),
                      O_RDONLY | O_DIRECTORY);
    } catch (const fs::filesystem_error&) {
    }
#else
    create_owner_only_file(temp);
    try {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.close();
        if (!out) {
            throw fs::filesystem_error("Cannot write file", temp,
                                       std::make_error_code(std::errc::io_error));
        }
        set_permissions(temp, final_perms);
        fs::rename(temp, target);
    } catch (...) {
        std::error_code ignored;
        fs::remove(temp, ignored);
        throw;
    }
#endif
}

// Text as write_text would put it on disk; DecodingError before any file is touched.
std::string text_bytes(const fs::path& target, std::string_view text) {
    if (!unicode::is_valid_utf8(text)) {
        throw DecodingError("Text for '" + target.string() + "' is not valid UTF-8");
    }
#ifdef _WIN32
    std::string bytes;
    for (const char c : text) {
        if (c == '\n') {
            bytes.push_back('\r');
        }
        bytes.push_back(c);
    }
    return bytes;
#else
    return std::string(text);
#endif
}

}  // namespace

void write_text_atomically(const fs::path& link_or_file, std::string_view text,
                           const fs::path& permissions_from) {
    const fs::path target = replaced_file(link_or_file);
    const fs::path& source = permissions_from.empty() ? target : permissions_from;
    const fs::perms final_perms = permissions_of(source).value_or(default_new_file_permissions());
    replace_through_temporary(target, temporary_sibling(target), final_perms,
                              text_bytes(target, text));
}

void replace_text_file(const fs::path& target, std::string_view text) {
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(target, ec);
    const fs::perms final_perms =
        !ec && fs::is_regular_file(status) ? status.permissions() : default_new_file_permissions();
    replace_through_temporary(target, temporary_sibling(target), final_perms,
                              text_bytes(target, text));
}

int remove_stale_hidden_temporaries(const fs::path& folder, std::chrono::seconds min_age) {
    const auto now = fs::file_time_type::clock::now();
    int removed = 0;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // `.<name>.<hex digits>.tmp`, as hidden_temporary_sibling names them.
        const std::size_t suffix = 1 + TEMP_SUFFIX_DIGITS + TEMP_EXTENSION.size();
        if (name.size() <= 1 + suffix || name[0] != '.' ||
            !is_temporary_name_of(name.substr(0, name.size() - suffix), name)) {
            continue;
        }
        std::error_code entry_ec;
        if (!fs::is_regular_file(fs::symlink_status(it->path(), entry_ec))) {
            continue;
        }
        const auto changed = fs::last_write_time(it->path(), entry_ec);
        if (entry_ec || now - changed < min_age) {
            continue;
        }
        if (fs::remove(it->path(), entry_ec)) {
            ++removed;
        }
    }
    return removed;
}

void write_bytes_atomically(const fs::path& target, std::string_view bytes) {
    const fs::perms final_perms = permissions_of(target).value_or(default_new_file_permissions());
    try {
        replace_through_temporary(target, hidden_temporary_sibling(target), final_perms, bytes);
    } catch (const fs::filesystem_error& error) {
        // The temporary name means nothing to whoever reads the message.
        throw fs::filesystem_error("Cannot write file", target, error.code());
    }
}

}  // namespace orvanta
