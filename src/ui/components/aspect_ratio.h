#pragma once

#include <array>
#include <functional>
#include <utility>
#include <vector>

#include "ui/components/toggle_section.h"

namespace orvanta::ui {

struct RatioOption {
    const char* label;
    const char* value;
};

// The image sizes offered, in button order.
inline constexpr std::array<RatioOption, 3> RATIOS{{
    {"9:16", "9:16"},
    {"16:9", "16:9"},
    {"1:1", "1:1"},
}};
inline constexpr const char* DEFAULT_RATIO = "16:9";

// "Image Size": one button per aspect ratio. Construction selects "16:9" and reports it once.
class AspectRatioSection : public ToggleSection {
    Q_OBJECT
  public:
    using ChangeCallback = std::function<void(const QString&)>;

    explicit AspectRatioSection(QWidget* parent, ChangeCallback on_change = {});

    QString get_selected() const { return _selected; }
    // The button of an aspect ratio, or nullptr for a value that has none.
    QPushButton* button_for(const QString& value) const;

  private:
    void _select(const QString& value);

    ChangeCallback _on_change;
    QString _selected;
    // Value and button, in button order.
    std::vector<std::pair<QString, QPushButton*>> _buttons;
};

}  // namespace orvanta::ui
