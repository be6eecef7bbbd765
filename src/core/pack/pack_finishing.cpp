#include "core/pack/pack_finishing.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "core/files/image_signature.h"
#include "core/pack/file_naming.h"

namespace orvanta {

namespace fs = std::filesystem;

std::vector<int> missing_positions(const fs::path& pack_folder, int prompt_count, int variations) {
    std::vector<int> missing;
    for (int prompt = 1; prompt <= prompt_count; ++prompt) {
        for (int variation = 1; variation <= variations; ++variation) {
            const fs::path image = variation_image_path(pack_folder, prompt, variation, variations);
            if (!is_whole_image_file(image)) {
                missing.push_back((prompt - 1) * variations + variation - 1);
            }
        }
    }
    return missing;
}

namespace {

[[noreturn]] void fail(const char* what, const fs::path& path, int error) {
    throw fs::filesystem_error(what, path, std::error_code(error, std::generic_category()));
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
                    "This pack is already being finished by another run. Try again when it has "
                    "ended.");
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
            return;
        }
        ::close(fd);
    }
    throw PackBusyError("This pack is already being finished by another run.");
}

PackLock::~PackLock() {
    // Removed while still held, so that nobody locks the file that is going away.
    ::unlink(_path.c_str());
    ::close(_fd);
}

}  // namespace orvanta
