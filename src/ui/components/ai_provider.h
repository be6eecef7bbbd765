#pragma once

#include "ui/components/dropdown_section.h"

namespace orvanta::ui {

// "AI Provider": the image service, one of the catalogue's services, "OpenRouter" at first.
class AiProviderSection : public DropdownSection {
    Q_OBJECT
  public:
    explicit AiProviderSection(QWidget* parent, ChangeCallback on_change = {});

    // Shows the service when it is one of the entries (compared exactly, letter case
    // included); any other text is ignored. No callback.
    void set_selected(const QString& provider);
};

}  // namespace orvanta::ui
