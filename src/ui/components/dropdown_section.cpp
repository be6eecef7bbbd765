/*
 * Turns catalogue strings into dropdown entries and wraps a styled combo box in a titled section
 * frame. Each entry is added with its value as item data. _show and _set_entries move the shown
 * index without reporting anything. Only the user-driven activated signal goes through _select,
 * which stores the value read back from the item data and calls the callback.
 */
#include "ui/components/dropdown_section.h"

#include <QComboBox>
#include <QLabel>

#include "ui/components/dropdown_box.h"
#include "ui/components/section_frame.h"
#include "ui/style_sheets.h"
#include "ui/theme.h"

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

    dropdown = new_dropdown_box(this, object_name + QStringLiteral("_dropdown"));
    // A long model name must not make its column wider than its neighbour.
    dropdown->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    place_section_control(frame, dropdown);

    // With no entries, nothing is shown and _selected stays empty.
    if (!entries.isEmpty()) {
        _set_entries(entries, entries.first());
    }
    // `activated` comes only from the user (a pick in the list, arrow keys, the wheel), never
    // from the program's own changes of the shown entry.
    connect(dropdown, &QComboBox::activated, this,
            [this](int index) { _select(dropdown->itemData(index).toString()); });
}

void DropdownSection::_set_entries(const QStringList& entries, const QString& selected) {
    QList<Entry> plain;
    plain.reserve(entries.size());
    for (const QString& entry : entries) {
        // Plain entries use the same string as both value and text.
        plain.append({entry, entry});
    }
    _set_entries(plain, selected);
}

void DropdownSection::_set_entries(const QList<Entry>& entries, const QString& selected) {
    // Clearing and refilling the list does not emit activated, so no callback runs.
    dropdown->clear();
    for (const Entry& entry : entries) {
        dropdown->addItem(entry.text, entry.value);
    }
    _show(selected);
}

void DropdownSection::_show(const QString& value) {
    _selected = value;
    // A value that is not an entry gives index −1, which leaves no item shown, while _selected
    // still holds the value.
    dropdown->setCurrentIndex(_index_of(value));
}

bool DropdownSection::_has_entry(const QString& value) const {
    return _index_of(value) >= 0;
}

int DropdownSection::_index_of(const QString& value) const {
    // Searches the item data exactly, letter case included, so "abc" does not match an entry whose
    // value is "ABC".
    return dropdown->findData(value, Qt::UserRole, Qt::MatchExactly | Qt::MatchCaseSensitive);
}

void DropdownSection::_select(const QString& value) {
    // Stored before the callback runs, so a callback that calls get_selected() already sees the
    // new value.
    _selected = value;
    if (_on_change) {
        _on_change(value);
    }
}

}  // namespace orvanta::ui
