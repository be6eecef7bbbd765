#pragma once

#include <functional>

#include "ui/components/dropdown_section.h"

class QPushButton;

namespace orvanta::ui {

// "Style": one of the prompt styles, "None" at first. At the right end of the title's line, a
// small "References" button opens the reference images of the next pack.
class StyleSection : public DropdownSection {
    Q_OBJECT
  public:
    explicit StyleSection(QWidget* parent, ChangeCallback on_change = {},
                          std::function<void()> on_references = {});

    // What the "References" button says, its tooltip, and whether it can be used.
    void describe_references(const QString& text, const QString& tooltip, bool enabled);

    QPushButton* references_button = nullptr;
};

}  // namespace orvanta::ui
