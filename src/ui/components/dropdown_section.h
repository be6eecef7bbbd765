#pragma once

#include <functional>
#include <string>
#include <vector>

#include <QFrame>
#include <QString>
#include <QStringList>

class QComboBox;
class QLabel;

namespace orvanta::ui {

// Catalogue texts (UTF-8) as the list a dropdown shows.
QStringList to_string_list(const std::vector<std::string>& texts);

// What the provider, model and style sections share: a titled dropdown whose choice is kept
// in `_selected`. A pick by the user (mouse, keys or wheel) is stored and reported; the
// program's own changes are never reported.
//
// Each entry has a value (what is selected, reported and saved) and the text it shows, which
// may say more than the value (a mark such as " (not offered)"); the value is the entry's item
// data, so the shown text never reaches the settings or a batch.
class DropdownSection : public QFrame {
    Q_OBJECT
  public:
    using ChangeCallback = std::function<void(const QString&)>;

    struct Entry {
        QString value;
        QString text;
    };

    QString get_selected() const { return _selected; }

    QLabel* label = nullptr;
    QComboBox* dropdown = nullptr;

  protected:
    DropdownSection(QWidget* parent, const QString& object_name, const QString& title,
                    const QStringList& entries, ChangeCallback on_change);

    // Makes `entries` the list, each showing its value, and shows `selected`, which must be
    // one of them; no callback.
    void _set_entries(const QStringList& entries, const QString& selected);
    // The same with entries whose text may differ from their value.
    void _set_entries(const QList<Entry>& entries, const QString& selected);
    // Shows the entry of `value`, which must be an entry's value, and keeps it as the choice;
    // no callback.
    void _show(const QString& value);
    bool _has_entry(const QString& value) const;
    int _index_of(const QString& value) const;

  private:
    void _select(const QString& value);

    ChangeCallback _on_change;
    QString _selected;
};

}  // namespace orvanta::ui
