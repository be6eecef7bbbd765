#pragma once

// Finishing a pack whose images did not all arrive: the pack a batch finishes, and which
// positions it still misses.

#include <chrono>
#include <ctime>
#include <filesystem>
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
    // The positions to request are chosen by the batch once it holds the pack's lock (see
    // missing_positions): chosen any earlier, another run may fill them in between.
};

// Batch positions (0-based; prompt-major: (prompt - 1) * variations + variation - 1) whose
// image file is absent or not a whole image, in batch order.
std::vector<int> missing_positions(const std::filesystem::path& pack_folder, int prompt_count,
                                   int variations);

// What runs that were killed or lost their power left in a pack they held: image temporaries
// and half-written text files untouched for this long belong to no running save any more.
inline constexpr std::chrono::minutes STALE_PACK_TEMPORARY_AGE{5};

// Removes those leftovers from the pack. Call it only while holding the pack's lock. Never
// fails; returns how many files were removed.
int remove_pack_leftovers(const std::filesystem::path& pack_folder);

}  // namespace orvanta
