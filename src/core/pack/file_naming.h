#pragma once

#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace orvanta {

inline constexpr const char* PACK_PREFIX = "Pack_";
inline constexpr const char* PACK_TIMESTAMP_FORMAT = "%Y-%m-%d_%H-%M-%S";
inline constexpr const char* IMAGE_PREFIX = "image_";
inline constexpr const char* IMAGE_SUFFIX = ".png";

using LocalClock = std::function<std::tm()>;
// The local wall-clock date and time.
std::tm local_now();

struct CreatedPackFolder {
    std::filesystem::path path;
    std::tm created{};
};

// Creates output/<project folder>/Pack_<time stamp>[_N]; any existing entry counts as
// taken, and a name taken by another run at the same moment moves on to the next counter.
// Throws std::filesystem::filesystem_error.
CreatedPackFolder create_pack_folder(const std::filesystem::path& output_folder,
                                     const std::string& project_name,
                                     const LocalClock& now = local_now);

// image_NNN.png with one variation, image_NNN_VV.png with more: where an image is asked for.
// The saved file takes the extension of its bytes (with_image_extension).
std::filesystem::path variation_image_path(const std::filesystem::path& pack_folder,
                                           int prompt_index, int variation_index, int variations);

// The saved image of a position, under whichever image extension holds a whole image (".png"
// first); nothing when the position has none.
std::optional<std::filesystem::path> find_variation_image(const std::filesystem::path& pack_folder,
                                                          int prompt_index, int variation_index,
                                                          int variations);
// The same by name alone (no read of the file, for a list of a pack's images): the first
// image extension under which a regular file exists, else the ".png" name.
std::filesystem::path existing_variation_image(const std::filesystem::path& pack_folder,
                                               int prompt_index, int variation_index,
                                               int variations);

// strftime into a std::string.
std::string format_time(const std::tm& time, const char* pattern);

}  // namespace orvanta
