/*
 * Builds the shared skeleton of a form section and later finds its title gaps again to resize
 * them. The gap under each title is a LabelGap spacer, a type of its own, so set_label_gaps can
 * walk every layout under a widget, tell these spacers apart from all others by dynamic_cast, and
 * change their height in place.
 */
#include "ui/components/section_frame.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLayout>

#include "ui/style_sheets.h"
#include "ui/theme.h"

namespace orvanta::ui {

namespace {

// Grid rows of a section: title, gap, control, all in the one stretching column 0.
constexpr int TITLE_ROW = 0;
constexpr int GAP_ROW = 1;
constexpr int CONTROL_ROW = 2;

// Told apart from the other spacers of a layout by its type.
class LabelGap : public QSpacerItem {
  public:
    LabelGap()
        : QSpacerItem(0, theme::SECTION_LABEL_GAP, QSizePolicy::Minimum, QSizePolicy::Fixed) {}
};

// Recurses into nested layouts, since a section's grid may sit inside another layout of the same
// widget.
void set_label_gaps_in(QLayout* layout, int gap) {
    bool changed = false;
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (auto* label_gap = dynamic_cast<LabelGap*>(item)) {
            // Only a gap whose height differs is changed, so calling again with the same gap
            // invalidates no layout.
            if (label_gap->sizeHint().height() != gap) {
                label_gap->changeSize(0, gap, QSizePolicy::Minimum, QSizePolicy::Fixed);
                changed = true;
            }
        } else if (QLayout* inner = item->layout()) {
            set_label_gaps_in(inner, gap);
        }
    }
    if (changed) {
        layout->invalidate();
        // The section's parent layout keeps the section's size hint until told: the new gap
        // counts at once, in the next layout pass and in every size hint asked for before it.
        if (QWidget* section = layout->parentWidget()) {
            section->updateGeometry();
        }
    }
}

}  // namespace

QSpacerItem* new_label_gap() {
    return new LabelGap;
}

// The root itself is prepended because findChildren returns only its descendants; each widget's
// own layout is the starting point of the recursion.
void set_label_gaps(QWidget* root, int gap) {
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    widgets.prepend(root);
    for (QWidget* widget : widgets) {
        if (widget->layout() != nullptr) {
            set_label_gaps_in(widget->layout(), gap);
        }
    }
}

SectionFrame build_section_frame(QFrame* section, const QString& object_name,
                                 const QString& title) {
    section->setObjectName(object_name);
    section->setStyleSheet(frame_style(object_name, {}));

    auto* grid = new QGridLayout(section);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(0);
    grid->setVerticalSpacing(0);
    grid->setColumnStretch(0, 1);

    auto* label = new QLabel(title, section);
    label->setObjectName(object_name + QStringLiteral("_label"));
    label->setFont(make_font(theme::FONT_SECTION));
    label->setStyleSheet(label_style(theme::TEXT_PRIMARY));
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label->setTextFormat(Qt::PlainText);
    grid->addWidget(label, TITLE_ROW, 0, Qt::AlignLeft);
    grid->addItem(new_label_gap(), GAP_ROW, 0);
    return {grid, label};
}

void place_section_control(const SectionFrame& frame, QWidget* control, QWidget* labelled) {
    frame.grid->addWidget(control, CONTROL_ROW, 0);
    if (labelled == nullptr) {
        labelled = control;
    }
    // The buddy goes to the labelled widget, which may differ from the control placed in the grid.
    frame.label->setBuddy(labelled);
    labelled->setAccessibleName(frame.label->text());
    labelled->setAccessibleDescription(frame.label->text());
}

}  // namespace orvanta::ui
