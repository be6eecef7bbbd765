#pragma once

// Reading back what a pack folder says about itself, so that a later run can finish it: its
// prompts, its record when the run that made it got that far, when it was made, and whether
// the image names in it fit a number of variations per prompt.

#include <cstddef>
#include <ctime>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/pack/pack_metadata.h"

namespace orvanta {

// The largest prompts.txt and metadata.json a pack may have: far above anything a batch writes,
// and low enough that a file that is no pack's cannot exhaust memory.
inline constexpr std::size_t MAX_PACK_PROMPTS_BYTES = std::size_t{64} * 1024 * 1024;
inline constexpr std::size_t MAX_PACK_RECORD_BYTES = std::size_t{1024} * 1024;

// The pack's prompts.txt or metadata.json cannot be used; the message names the file and why.
class PackReadError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct SavedPack {
    // As given, without a trailing separator.
    std::filesystem::path folder;
    std::vector<std::string> prompts;
    // metadata.json; absent when the run that made the pack never got to write it.
    std::optional<PackMetadata> metadata;
    // The record's project name, else the project folder's name.
    std::string project;
    // The record's date and time, else the time stamp in the folder's name, else the folder's
    // modification time.
    std::tm created{};
};

// Reads prompts.txt (required) and metadata.json (when present) and checks that they agree.
// Throws PackReadError.
SavedPack read_saved_pack(const std::filesystem::path& pack_folder);

// The time stamp of a pack folder's name, Pack_<date>_<time> with an optional _N counter.
std::optional<std::tm> time_from_pack_name(const std::string& folder_name);

// The first image file name in the pack, in name order, that a batch of `variations` images
// per prompt would not have written: a numbered variation when there is one per prompt, a
// single image or a variation above `variations` when there are several.
std::optional<std::string> image_name_not_made_with(const std::filesystem::path& pack_folder,
                                                    int variations);

}  // namespace orvanta
