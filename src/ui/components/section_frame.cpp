#include "ui/components/section_frame.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>

#include "ui/style_sheets.h"
#include "ui/theme.h"

namespace orvanta::ui {

namespace {

constexpr int TITLE_ROW = 0;
constexpr int GAP_ROW = 1;
constexpr int CONTROL_ROW = 2;

}  // namespace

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
    grid->addItem(
        new QSpacerItem(0, theme::SECTION_LABEL_GAP, QSizePolicy::Minimum, QSizePolicy::Fixed),
        GAP_ROW, 0);
    return {grid, label};
}

void place_section_control(const SectionFrame& frame, QWidget* control, QWidget* labelled) {
    frame.grid->addWidget(control, CONTROL_ROW, 0);
    if (labelled == nullptr) {
        labelled = control;
    }
    frame.label->setBuddy(labelled);
    labelled->setAccessibleName(frame.label->text());
    labelled->setAccessibleDescription(frame.label->text());
}

}  // namespace orvanta::ui
