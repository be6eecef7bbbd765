#include "ui/components/style.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include "core/catalogue/style_enhancer.h"
#include "ui/reference_choice.h"
#include "ui/style_sheets.h"
#include "ui/theme.h"

namespace orvanta::ui {

StyleSection::StyleSection(QWidget* parent, ChangeCallback on_change,
                           std::function<void()> on_references)
    : DropdownSection(parent, QStringLiteral("style"), QStringLiteral("Style"),
                      to_string_list(STYLE_OPTIONS), std::move(on_change)) {
    // Made after the dropdown, so that Tab reaches it after the dropdown.
    references_button = new QPushButton(QString::fromLatin1(REFERENCES_TEXT), this);
    references_button->setObjectName(QStringLiteral("references_button"));
    references_button->setAccessibleName(references_button->text());
    references_button->setFont(make_font(theme::FONT_CAPTION));
    references_button->setStyleSheet(link_button_style(references_button->objectName()));
    references_button->setCursor(Qt::PointingHandCursor);
    // No taller than the title, so the section keeps the height of its neighbour.
    references_button->setFixedHeight(label->sizeHint().height());
    // The title's cell, at its right end: the title keeps its place at the left.
    auto* grid = qobject_cast<QGridLayout*>(layout());
    grid->addWidget(references_button, 0, 0, Qt::AlignRight | Qt::AlignVCenter);
    if (on_references) {
        connect(references_button, &QPushButton::clicked, this,
                [on_references = std::move(on_references)] { on_references(); });
    }
}

void StyleSection::describe_references(const QString& text, const QString& tooltip, bool enabled) {
    references_button->setText(text);
    references_button->setAccessibleName(text);
    references_button->setToolTip(tooltip);
    references_button->setAccessibleDescription(tooltip);
    references_button->setEnabled(enabled);
}

}  // namespace orvanta::ui
