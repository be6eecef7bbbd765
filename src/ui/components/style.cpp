#include "ui/components/style.h"

#include "core/catalogue/style_enhancer.h"

namespace orvanta::ui {

StyleSection::StyleSection(QWidget* parent, ChangeCallback on_change)
    : DropdownSection(parent, QStringLiteral("style"), QStringLiteral("Style"),
                      to_string_list(STYLE_OPTIONS), std::move(on_change)) {}

}  // namespace orvanta::ui
