#pragma once

// Finishing a pack whose images did not all arrive: which positions are still missing, and
// the lock that keeps two runs from finishing the same pack at once.

#include <ctime>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace orvanta {

// A pack that a batch finishes instead of making a new one.
struct PackToFinish {
    std::filesystem::path folder;
    // The project name its record gives (metadata.json's, else the project folder's name).
    std::string project;
    // When the pack was first made: its record keeps that date and time.
    std::tm created{};
    // Batch positions to request, in batch order (see missing_positions).
    std::vector<int> positions;
};

// The lock file inside a pack folder while a run finishes it. Hidden, and never an image name.
inline constexpr const char* PACK_LOCK_FILE_NAME = ".orvanta-finishing.lock";

// Batch positions (0-based; prompt-major: (prompt - 1) * variations + variation - 1) whose
// image file is absent or not a whole image, in batch order.
std::vector<int> missing_positions(const std::filesystem::path& pack_folder, int prompt_count,
                                   int variations);

// Another run is finishing the pack right now.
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

}  // namespace orvanta
