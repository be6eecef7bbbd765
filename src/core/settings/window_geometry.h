#pragma once

// The saved placement of the main window (`window_geometry` in settings.json) and the
// lenient conversions that turn a hand-edited or foreign record into a usable one.

#include <optional>

#include "core/text/json_text.h"

namespace orvanta {

struct WindowGeometry {
    int width = 0;
    int height = 0;
    int x = 0;
    int y = 0;
    bool maximized = false;

    bool operator==(const WindowGeometry&) const = default;
};

// A JSON value as a whole number: integers as they are, fractions truncated toward zero,
// true/false as 1/0, a string holding a decimal whole number (sign and surrounding white
// space allowed). Nothing for anything else, and for values outside the range of int.
std::optional<int> json_to_whole_number(const Json& value);

// The record held by `value`, or nothing when it is not an object, a coordinate is missing
// or not convertible, or the width or height is not above zero. A missing `maximized`
// counts as false.
std::optional<WindowGeometry> window_geometry_from_json(const Json& value);

// The record as written to the settings file: width, height, x, y, maximized, in that order.
Json window_geometry_to_json(const WindowGeometry& geometry);

}  // namespace orvanta
