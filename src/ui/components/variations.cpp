/*
 * Builds the "Variations" toggle row from the VARIATIONS table and ties each button's click to
 * `_select`, which stores the count, moves the selected look and Tab stop to its button and
 * reports it. The default is selected while the constructor runs, so `on_change` fires once before
 * construction ends. A small "Image options" link button then shares the title's grid cell, and
 * `describe_image_options` later changes its words.
 */
#include "ui/components/variations.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include "ui/image_output_choice.h"
#include "ui/style_sheets.h"
#include "ui/theme.h"

namespace orvanta::ui {

namespace {

constexpr int BUTTON_GAP = 6;

}  // namespace

VariationsSection::VariationsSection(QWidget* parent, ChangeCallback on_change,
                                     std::function<void()> on_image_options)
    : ToggleSection(parent, QStringLiteral("variations"), QStringLiteral("Variations")),
      _on_change(std::move(on_change)) {
    // Labels and object names in table order, e.g. "x4" and "variations_x4".
    QStringList labels;
    QStringList names;
    for (const VariationOption& option : VARIATIONS) {
        const QString text = QString::fromLatin1(option.label);
        labels << text;
        names << QStringLiteral("variations_") + text;
    }
    const std::vector<QPushButton*> buttons = _add_buttons(labels, names, BUTTON_GAP);
    // `_add_buttons` returns one button per label in the same order, so index i pairs each table
    // value with its button.
    for (std::size_t i = 0; i < VARIATIONS.size(); ++i) {
        const int value = VARIATIONS[i].value;
        _buttons.emplace_back(value, buttons[i]);
        connect(buttons[i], &QPushButton::clicked, this, [this, value] { _select(value); });
    }
    // Must follow the filling of `_buttons`, or `button_for` finds no button to restyle.
    _select(DEFAULT_VARIATIONS);

    // Made after the row, so that Tab reaches it after the row.
    image_options_button = new QPushButton(QString::fromLatin1(IMAGE_OPTIONS_TEXT), this);
    image_options_button->setObjectName(QStringLiteral("image_options_button"));
    image_options_button->setAccessibleName(image_options_button->text());
    image_options_button->setFont(make_font(theme::FONT_CAPTION));
    image_options_button->setStyleSheet(link_button_style(image_options_button->objectName()));
    image_options_button->setCursor(Qt::PointingHandCursor);
    // No taller than the title, so the section keeps the height of its neighbour.
    image_options_button->setFixedHeight(label->sizeHint().height());
    // The title's cell, at its right end: the title keeps its place at the left.
    auto* grid = qobject_cast<QGridLayout*>(layout());
    grid->addWidget(image_options_button, 0, 0, Qt::AlignRight | Qt::AlignVCenter);
    if (on_image_options) {
        connect(image_options_button, &QPushButton::clicked, this,
                [on_image_options = std::move(on_image_options)] { on_image_options(); });
    }
}

void VariationsSection::describe_image_options(const QString& text, const QString& tooltip) {
    image_options_button->setText(text);
    image_options_button->setAccessibleName(text);
    image_options_button->setToolTip(tooltip);
    image_options_button->setAccessibleDescription(tooltip);
}

// A linear search over the four entries; a count such as 3 gets nullptr.
QPushButton* VariationsSection::button_for(int value) const {
    for (const auto& [key, button] : _buttons) {
        if (key == value) {
            return button;
        }
    }
    return nullptr;
}

// No check against the current choice: a click on the selected button reports its count again.
void VariationsSection::_select(int value) {
    _selected = value;
    _restyle(button_for(value));
    if (_on_change) {
        _on_change(value);
    }
}

}  // namespace orvanta::ui
