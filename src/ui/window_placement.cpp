/*
 * Checks a saved window placement against the current screen size and repairs it. Callers use
 * is_geometry_valid to decide whether a record can be reused as it stands, and
 * clamp_geometry_to_screen to pull it fully onto the screen.
 */
#include "ui/window_placement.h"

#include <algorithm>

#include "ui/theme.h"

namespace orvanta::ui {

bool is_geometry_valid(const WindowGeometry& record, ScreenSize screen) {
    if (record.maximized) {
        return true;
    }
    if (record.width < theme::MIN_WIDTH || record.height < theme::MIN_HEIGHT) {
        return false;
    }
    if (record.width > screen.width || record.height > screen.height) {
        return false;
    }
    // In 64 bits: a corner far outside the screen must not overflow the sums.
    const long long visible_width =
        std::min<long long>(static_cast<long long>(record.x) + record.width, screen.width) -
        std::max(record.x, 0);
    const long long visible_height =
        std::min<long long>(static_cast<long long>(record.y) + record.height, screen.height) -
        std::max(record.y, 0);
    // Half the minimum size must show in each direction. The visible span is the part of [x,
    // x+width) that lies inside [0, screen size), and it is negative when the window lies wholly
    // off one side.
    return visible_width >= theme::MIN_WIDTH / 2 && visible_height >= theme::MIN_HEIGHT / 2;
}

WindowGeometry clamp_geometry_to_screen(const WindowGeometry& record, ScreenSize screen) {
    WindowGeometry placed = record;
    placed.width = std::max(std::min(record.width, screen.width), theme::MIN_WIDTH);
    placed.height = std::max(std::min(record.height, screen.height), theme::MIN_HEIGHT);
    // The corner is bounded by the screen size minus the already clamped size, so x 1800 with
    // width 400 on a 1920-wide screen moves to x 1520. If the minimum width exceeds the screen,
    // that bound is negative and max with 0 wins.
    placed.x = std::max(0, std::min(record.x, screen.width - placed.width));
    placed.y = std::max(0, std::min(record.y, screen.height - placed.height));
    placed.maximized = false;
    return placed;
}

}  // namespace orvanta::ui
