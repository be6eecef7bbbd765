#pragma once

#include "ui/components/dropdown_section.h"

namespace orvanta::ui {

// "Style": one of the prompt styles, "None" at first.
class StyleSection : public DropdownSection {
    Q_OBJECT
  public:
    explicit StyleSection(QWidget* parent, ChangeCallback on_change = {});
};

}  // namespace orvanta::ui
