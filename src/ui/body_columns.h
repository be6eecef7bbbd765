#pragma once

#include <optional>

namespace orvanta::ui {

struct BodyColumns {
    int left;
    int right;
};

// Minimum widths of the prompt and settings columns for a body `total` pixels wide: the width
// less the column gap, split by the column weights, the left share truncated. Empty while the
// body has no real width yet (1 px or less).
std::optional<BodyColumns> body_column_widths(int total);

}  // namespace orvanta::ui
