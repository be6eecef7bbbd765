#pragma once

// The lock that keeps two runs out of one pack: the run that makes a pack and a run that
// finishes it later would otherwise request, pay for and replace the same images.

#include <filesystem>
#include <stdexcept>

namespace orvanta {

// The lock file inside a pack folder while a run finishes it. Hidden, and never an image name.
inline constexpr const char* PACK_LOCK_FILE_NAME = ".orvanta-finishing.lock";

// Another run is making or finishing the pack right now.
class PackBusyError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Holds a pack's lock for its lifetime. A lock file left behind by a run that no longer exists
// (a crash, a kill) is taken over; a lock that a running process holds is refused with
// PackBusyError. File-system failures are std::filesystem::filesystem_error.
class PackLock {
  public:
    explicit PackLock(const std::filesystem::path& pack_folder);
    ~PackLock();
    PackLock(const PackLock&) = delete;
    PackLock& operator=(const PackLock&) = delete;

  private:
    std::filesystem::path _path;
    int _fd = -1;
};

// Removes the lock files of every PackLock this process holds, for a process about to end
// without running destructors (a window closed during a batch, a third Ctrl+C). The locks
// themselves end with the process.
void remove_held_pack_lock_files();

}  // namespace orvanta
