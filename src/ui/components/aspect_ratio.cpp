/*
 * Builds one toggle button per entry of RATIOS and keeps each button paired with its ratio value.
 * Every click goes through _select, which stores the choice, restyles the matching button and
 * reports the value. The default is selected the same way, so the callback runs once during
 * construction.
 */
#include "ui/components/aspect_ratio.h"

#include <QPushButton>

namespace orvanta::ui {

namespace {

constexpr int BUTTON_GAP = 4;

}  // namespace

AspectRatioSection::AspectRatioSection(QWidget* parent, ChangeCallback on_change)
    : ToggleSection(parent, QStringLiteral("aspect_ratio"), QStringLiteral("Image Size")),
      _on_change(std::move(on_change)) {
    QStringList labels;
    QStringList names;
    for (const RatioOption& option : RATIOS) {
        const QString text = QString::fromLatin1(option.label);
        labels << text;
        // Colons become underscores in the object name, so "9:16" is named "aspect_ratio_9_16".
        names << QStringLiteral("aspect_ratio_") +
                     QString(text).replace(QLatin1Char(':'), QLatin1Char('_'));
    }
    const std::vector<QPushButton*> buttons = _add_buttons(labels, names, BUTTON_GAP);
    // Pairs buttons[i] with RATIOS[i], so this relies on one button per label, in the order the
    // labels were given.
    for (std::size_t i = 0; i < RATIOS.size(); ++i) {
        const QString value = QString::fromLatin1(RATIOS[i].value);
        _buttons.emplace_back(value, buttons[i]);
        connect(buttons[i], &QPushButton::clicked, this, [this, value] { _select(value); });
    }
    _select(QString::fromLatin1(DEFAULT_RATIO));
}

QPushButton* AspectRatioSection::button_for(const QString& value) const {
    for (const auto& [key, button] : _buttons) {
        if (key == value) {
            return button;
        }
    }
    return nullptr;
}

void AspectRatioSection::_select(const QString& value) {
    _selected = value;
    _restyle(button_for(value));
    if (_on_change) {
        _on_change(value);
    }
}

}  // namespace orvanta::ui
