#pragma once

#include <QString>

class QFrame;
class QGridLayout;
class QLabel;
class QSpacerItem;
class QWidget;

namespace orvanta::ui {

// The skeleton every form section shares: a transparent frame whose grid has one stretching
// column, the section's title in row 0 with the label gap below it, and its control under it.
struct SectionFrame {
    QGridLayout* grid = nullptr;
    QLabel* label = nullptr;
};

// Names the section `object_name`, its title label `object_name + "_label"`.
SectionFrame build_section_frame(QFrame* section, const QString& object_name, const QString& title);

// The gap between a section's title and its control (theme::SECTION_LABEL_GAP high), as an item
// that set_label_gaps() finds again.
QSpacerItem* new_label_gap();

// Makes every title gap made by new_label_gap() in `root`'s layouts, and in those of its
// children, `gap` pixels high.
void set_label_gaps(QWidget* root, int gap);

// Puts the section's control under the title, stretched east-west, and ties the title to
// `labelled` (the control itself unless given): the label becomes its buddy (the screen
// reader's labelled-by relation) and the title its accessible name and description. The
// description matters for dropdowns, whose name a screen reader takes from the shown entry.
void place_section_control(const SectionFrame& frame, QWidget* control,
                           QWidget* labelled = nullptr);

}  // namespace orvanta::ui
