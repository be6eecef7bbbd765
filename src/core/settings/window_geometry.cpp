/*
 * Converts a `window_geometry` JSON record into a WindowGeometry and back. Reading converts width,
 * height, x and y through json_to_whole_number, which accepts integers, fractions, booleans and
 * numeric strings, and rejects the record at the first member that is missing or outside int.
 * Writing emits all five members.
 */
#include "core/settings/window_geometry.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "core/text/json_values.h"
#include "core/text/unicode.h"

namespace orvanta {

namespace {

// The int limits as doubles, so a truncated fraction can be range-checked before the cast, which
// would be undefined out of range.
constexpr double INT_LOWEST = static_cast<double>(std::numeric_limits<int>::min());
constexpr double INT_HIGHEST = static_cast<double>(std::numeric_limits<int>::max());

// Returns nothing for blank text, a second sign such as "+-5" or "++5", trailing characters such
// as "12px", or a value outside int. Example: "  +42 " trims to "+42", drops the plus and parses
// to 42.
std::optional<int> text_to_whole_number(std::string_view text) {
    text = unicode::trim(text);
    if (!text.empty() && text.front() == '+') {
        // from_chars accepts a minus sign only.
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-') {
            return std::nullopt;
        }
    }
    if (text.empty()) {
        return std::nullopt;
    }
    int number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return number;
}

}  // namespace

std::optional<int> json_to_whole_number(const Json& value) {
    if (value.is_boolean()) {
        return value.get<bool>() ? 1 : 0;
    }
    // is_number_integer is also true for unsigned values, so they are excluded here and read as
    // uint64 below; values above the int64 range are then not read through int64.
    if (value.is_number_integer() && !value.is_number_unsigned()) {
        const auto number = value.get<std::int64_t>();
        if (number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max()) {
            return std::nullopt;
        }
        return static_cast<int>(number);
    }
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        if (number > static_cast<std::uint64_t>(std::numeric_limits<int>::max())) {
            return std::nullopt;
        }
        return static_cast<int>(number);
    }
    if (value.is_number_float()) {
        // Truncation goes toward zero: -2.7 becomes -2. 1e300 fails the range check, and NaN and
        // infinities fail isfinite.
        const double truncated = std::trunc(value.get<double>());
        if (!std::isfinite(truncated) || truncated < INT_LOWEST || truncated > INT_HIGHEST) {
            return std::nullopt;
        }
        return static_cast<int>(truncated);
    }
    if (value.is_string()) {
        return text_to_whole_number(value.get_ref<const std::string&>());
    }
    return std::nullopt;
}

std::optional<WindowGeometry> window_geometry_from_json(const Json& value) {
    if (!value.is_object()) {
        return std::nullopt;
    }
    int numbers[4] = {};
    const char* const names[4] = {"width", "height", "x", "y"};
    for (int i = 0; i < 4; ++i) {
        const auto member = value.find(names[i]);
        if (member == value.end()) {
            return std::nullopt;
        }
        const auto number = json_to_whole_number(*member);
        if (!number) {
            return std::nullopt;
        }
        numbers[i] = *number;
    }
    // Only the size must be positive; x and y may be zero or negative.
    if (numbers[0] <= 0 || numbers[1] <= 0) {
        return std::nullopt;
    }
    const auto maximized = value.find("maximized");
    return WindowGeometry{numbers[0], numbers[1], numbers[2], numbers[3],
                          maximized != value.end() && json_is_set(*maximized)};
}

Json window_geometry_to_json(const WindowGeometry& geometry) {
    Json record = Json::object();
    record["width"] = geometry.width;
    record["height"] = geometry.height;
    record["x"] = geometry.x;
    record["y"] = geometry.y;
    record["maximized"] = geometry.maximized;
    return record;
}

}  // namespace orvanta
