#include "ui/components/toggle_section.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include "ui/components/section_frame.h"
#include "ui/style_sheets.h"
#include "ui/theme.h"

namespace orvanta::ui {

namespace {

constexpr int SELECTED_BORDER_WIDTH = 2;
// Room beside a button's label for its padding and border, so a narrow row never cuts the label.
constexpr int MIN_TEXT_MARGIN = 20;

ButtonLook toggle_look(bool selected) {
    if (selected) {
        return {theme::ACCENT,        theme::ACCENT_HOVER,   theme::TEXT_ON_ACCENT,
                theme::ACCENT_GLOW,   SELECTED_BORDER_WIDTH, theme::CORNER_RADIUS_BUTTON,
                theme::TEXT_ON_ACCENT};
    }
    return {
        theme::BG_ELEVATED,          theme::HOVER_ELEVATED, theme::TEXT_PRIMARY, theme::BORDER, 1,
        theme::CORNER_RADIUS_BUTTON, theme::TEXT_PRIMARY};
}

}  // namespace

ToggleSection::ToggleSection(QWidget* parent, const QString& object_name, const QString& title)
    : QFrame(parent) {
    const SectionFrame frame = build_section_frame(this, object_name, title);
    label = frame.label;

    button_row = new QFrame(this);
    button_row->setObjectName(object_name + QStringLiteral("_buttons"));
    button_row->setStyleSheet(frame_style(button_row->objectName(), {}));
    place_section_control(frame, button_row);
}

std::vector<QPushButton*> ToggleSection::_add_buttons(const QStringList& labels,
                                                      const QStringList& names, int gap) {
    auto* row = new QGridLayout(button_row);
    row->setContentsMargins(0, 0, 0, 0);
    row->setHorizontalSpacing(gap);
    row->setVerticalSpacing(0);

    std::vector<QPushButton*> buttons;
    for (qsizetype i = 0; i < labels.size(); ++i) {
        auto* button = new QPushButton(labels[i], button_row);
        button->setObjectName(names[i]);
        button->setAccessibleName(labels[i]);
        button->setAccessibleDescription(label->text());
        button->setFont(make_font(theme::FONT_BODY));
        button->setFixedHeight(theme::VARIATIONS_BUTTON_HEIGHT);
        // Equal shares of the row whatever the label's length.
        button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        button->setMinimumWidth(button->fontMetrics().horizontalAdvance(labels[i]) +
                                MIN_TEXT_MARGIN);
        button->setCursor(Qt::PointingHandCursor);
        button->setCheckable(true);
        // Checked buttons of one row exclude each other, and arrow keys move along the row.
        button->setAutoExclusive(true);
        row->addWidget(button, 0, static_cast<int>(i));
        row->setColumnStretch(static_cast<int>(i), 1);
        buttons.push_back(button);
    }
    _row_buttons = buttons;
    return buttons;
}

void ToggleSection::_restyle(QPushButton* selected) {
    for (QPushButton* button : _row_buttons) {
        const bool is_selected = button == selected;
        button->setStyleSheet(button_style(button->objectName(), toggle_look(is_selected)) +
                              QLatin1Char(' ') + button_focus_style(button->objectName()));
        if (is_selected) {
            // Unchecks the others: the row is auto-exclusive.
            button->setChecked(true);
        }
        // Like a group of radio buttons, the row is one Tab stop, at its current choice; the
        // arrow keys move inside it. Keyboard only, so no focus border lingers after a click.
        button->setFocusPolicy(is_selected ? Qt::TabFocus : Qt::NoFocus);
    }
    // The label (and a click on it) leads to the current choice.
    button_row->setFocusProxy(selected);
}

}  // namespace orvanta::ui
