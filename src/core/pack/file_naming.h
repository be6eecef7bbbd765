#pragma once

#include <ctime>
#include <filesystem>
#include <functional>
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

// image_NNN.png with one variation, image_NNN_VV.png with more.
std::filesystem::path variation_image_path(const std::filesystem::path& pack_folder,
                                           int prompt_index, int variation_index, int variations);

// strftime into a std::string.
std::string format_time(const std::tm& time, const char* pattern);

}  // namespace orvanta
