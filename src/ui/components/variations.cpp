#include "ui/components/variations.h"

#include <QPushButton>

namespace orvanta::ui {

namespace {

constexpr int BUTTON_GAP = 6;

}  // namespace

VariationsSection::VariationsSection(QWidget* parent, ChangeCallback on_change)
    : ToggleSection(parent, QStringLiteral("variations"), QStringLiteral("Variations")),
      _on_change(std::move(on_change)) {
    QStringList labels;
    QStringList names;
    for (const VariationOption& option : VARIATIONS) {
        const QString text = QString::fromLatin1(option.label);
        labels << text;
        names << QStringLiteral("variations_") + text;
    }
    const std::vector<QPushButton*> buttons = _add_buttons(labels, names, BUTTON_GAP);
    for (std::size_t i = 0; i < VARIATIONS.size(); ++i) {
        const int value = VARIATIONS[i].value;
        _buttons.emplace_back(value, buttons[i]);
        connect(buttons[i], &QPushButton::clicked, this, [this, value] { _select(value); });
    }
    _select(DEFAULT_VARIATIONS);
}

QPushButton* VariationsSection::button_for(int value) const {
    for (const auto& [key, button] : _buttons) {
        if (key == value) {
            return button;
        }
    }
    return nullptr;
}

void VariationsSection::_select(int value) {
    _selected = value;
    _restyle(button_for(value));
    if (_on_change) {
        _on_change(value);
    }
}

}  // namespace orvanta::ui
