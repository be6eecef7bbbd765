#pragma once

// The image sizes and variation counts a batch can be asked for, in menu order, with the
// choices a new batch starts from.

#include <array>
#include <string_view>

namespace orvanta {

inline constexpr std::array<std::string_view, 3> IMAGE_SIZE_OPTIONS{"9:16", "16:9", "1:1"};
inline constexpr std::string_view DEFAULT_IMAGE_SIZE = "16:9";
inline constexpr std::array<int, 4> VARIATION_OPTIONS{1, 2, 4, 8};
inline constexpr int DEFAULT_VARIATION_COUNT = 1;
inline constexpr std::string_view DEFAULT_STYLE = "None";

}  // namespace orvanta
