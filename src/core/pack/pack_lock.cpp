#include "core/pack/pack_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <set>
#include <string>
#include <system_error>

namespace orvanta {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void fail(const char* what, const fs::path& path, int error) {
    throw fs::filesystem_error(what, path, std::error_code(error, std::generic_category()));
}

// The lock files this process holds, for remove_held_pack_lock_files.
std::mutex& held_mutex() {
    static std::mutex mutex;
    return mutex;
}
std::set<std::string>& held_paths() {
    static std::set<std::string> paths;
    return paths;
}

}  // namespace

// The lock is an flock on the file, which the system lets go of when its holder ends however
// it ends: a file left behind by a crashed run is simply locked again.
PackLock::PackLock(const fs::path& pack_folder) : _path(pack_folder / PACK_LOCK_FILE_NAME) {
    for (int attempt = 0; attempt < 16; ++attempt) {
        const int fd = ::open(_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
        if (fd < 0) {
            fail("Cannot create the pack's lock file", _path, errno);
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            ::close(fd);
            if (error == EWOULDBLOCK) {
                throw PackBusyError(
                    "This pack is in use by another run that is making or finishing it. Try "
                    "again when it has ended.");
            }
            fail("Cannot lock the pack", _path, error);
        }
        // The holder before us may have removed the file between our open and our lock: the
        // lock then guards a file nobody else will find, so start again on the new one.
        struct stat held {};
        struct stat named {};
        if (::fstat(fd, &held) == 0 && ::stat(_path.c_str(), &named) == 0 &&
            held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
            _fd = fd;
            const std::lock_guard lock(held_mutex());
            held_paths().insert(_path.string());
            return;
        }
        ::close(fd);
    }
    throw PackBusyError("This pack is in use by another run that is making or finishing it.");
}

PackLock::~PackLock() {
    const std::lock_guard lock(held_mutex());
    held_paths().erase(_path.string());
    // Removed while still held, so that nobody locks the file that is going away.
    ::unlink(_path.c_str());
    ::close(_fd);
}

void remove_held_pack_lock_files() {
    // Not waiting for a lock that a thread stuck elsewhere might hold: the process is ending.
    std::unique_lock lock(held_mutex(), std::try_to_lock);
    if (!lock.owns_lock()) {
        return;
    }
    for (const std::string& path : held_paths()) {
        ::unlink(path.c_str());
    }
}

}  // namespace orvanta
