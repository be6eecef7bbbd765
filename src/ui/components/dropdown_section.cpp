#include "ui/components/dropdown_section.h"

#include <QComboBox>
#include <QLabel>

#include "theme.h"
#include "ui/components/section_frame.h"
#include "ui/style_sheets.h"

namespace orvanta::ui {

QStringList to_string_list(const std::vector<std::string>& texts) {
    QStringList list;
    list.reserve(static_cast<qsizetype>(texts.size()));
    for (const std::string& text : texts) {
        list << QString::fromStdString(text);
    }
    return list;
}

DropdownSection::DropdownSection(QWidget* parent, const QString& object_name, const QString& title,
                                 const QStringList& entries, ChangeCallback on_change)
    : QFrame(parent), _on_change(std::move(on_change)) {
    const SectionFrame frame = build_section_frame(this, object_name, title);
    label = frame.label;

    dropdown = new QComboBox(this);
    dropdown->setObjectName(object_name + QStringLiteral("_dropdown"));
    dropdown->setFont(make_font(theme::FONT_BODY));
    dropdown->setFixedHeight(theme::CONTROL_HEIGHT);
    dropdown->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    dropdown->setStyleSheet(dropdown_style(dropdown->objectName()));
    dropdown->setCursor(Qt::PointingHandCursor);
    // A long model name must not make its column wider than its neighbour.
    dropdown->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    place_section_control(frame, dropdown);

    if (!entries.isEmpty()) {
        _set_entries(entries, entries.first());
    }
    // `activated` comes only from the user (a pick in the list, arrow keys, the wheel), never
    // from the program's own changes of the shown entry.
    connect(dropdown, &QComboBox::activated, this,
            [this](int index) { _select(dropdown->itemText(index)); });
}

void DropdownSection::_set_entries(const QStringList& entries, const QString& selected) {
    dropdown->clear();
    dropdown->addItems(entries);
    _show(selected);
}

void DropdownSection::_show(const QString& value) {
    _selected = value;
    dropdown->setCurrentIndex(dropdown->findText(value, Qt::MatchExactly | Qt::MatchCaseSensitive));
}

bool DropdownSection::_has_entry(const QString& value) const {
    return dropdown->findText(value, Qt::MatchExactly | Qt::MatchCaseSensitive) >= 0;
}

void DropdownSection::_select(const QString& value) {
    _selected = value;
    if (_on_change) {
        _on_change(value);
    }
}

}  // namespace orvanta::ui
