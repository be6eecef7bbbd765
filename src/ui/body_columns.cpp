/*
 * Splits a body's width between the prompt and settings columns.
 */
#include "ui/body_columns.h"

#include <algorithm>

#include "ui/theme.h"

namespace orvanta::ui {

std::optional<BodyColumns> body_column_widths(int total) {
    if (total <= 1) {
        return std::nullopt;
    }
    const int available = std::max(total - theme::COLUMN_GAP, 0);
    const int total_weight = theme::PROMPT_COLUMN_WEIGHT + theme::SETTINGS_COLUMN_WEIGHT;
    // With a 10 px gap and weights 2 and 1, 311 px gives 301 available: left 200 (200.67
    // truncated), right 101.
    const int left = static_cast<int>(static_cast<double>(available) * theme::PROMPT_COLUMN_WEIGHT /
                                      total_weight);
    return BodyColumns{left, available - left};
}

}  // namespace orvanta::ui
