#pragma once

#include <array>
#include <functional>
#include <utility>
#include <vector>

#include "ui/components/toggle_section.h"

namespace orvanta::ui {

struct VariationOption {
    const char* label;
    int value;
};

// The numbers of variations per prompt offered, in button order.
inline constexpr std::array<VariationOption, 4> VARIATIONS{{
    {"x1", 1},
    {"x2", 2},
    {"x4", 4},
    {"x8", 8},
}};
inline constexpr int DEFAULT_VARIATIONS = 1;

// "Variations": one button per count. Construction selects 1 and reports it once. At the
// right end of the title's line, in the room the title leaves, a small "Image options" button
// opens the choices of what the images should be like.
class VariationsSection : public ToggleSection {
    Q_OBJECT
  public:
    using ChangeCallback = std::function<void(int)>;

    explicit VariationsSection(QWidget* parent, ChangeCallback on_change = {},
                               std::function<void()> on_image_options = {});

    int get_selected() const { return _selected; }
    // The button of a count, or nullptr for a count that has none.
    QPushButton* button_for(int value) const;

    // What the "Image options" button says, and its tooltip (which screen readers also read).
    void describe_image_options(const QString& text, const QString& tooltip);

    QPushButton* image_options_button = nullptr;

  private:
    void _select(int value);

    ChangeCallback _on_change;
    int _selected = DEFAULT_VARIATIONS;
    // Value and button, in button order.
    std::vector<std::pair<int, QPushButton*>> _buttons;
};

}  // namespace orvanta::ui
