#pragma once
// The rules for reopening the main window where the user left it: whether a saved placement
// is still usable on the current screen, and how it is pulled fully onto the screen.

#include "core/settings/window_geometry.h"

namespace orvanta::ui {

struct ScreenSize {
    int width = 0;
    int height = 0;
};

// A maximized record is always usable. Otherwise the window must be at least the minimum
// size, no larger than the screen, and at least half the minimum size of it must be visible
// in each direction.
bool is_geometry_valid(const WindowGeometry& record, ScreenSize screen);

// The record's size kept between the minimum size and the screen's size, and its corner
// moved so that the whole window lies on the screen.
WindowGeometry clamp_geometry_to_screen(const WindowGeometry& record, ScreenSize screen);

}  // namespace orvanta::ui
