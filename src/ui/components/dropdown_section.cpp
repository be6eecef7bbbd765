#include "ui/components/dropdown_section.h"

#include <QComboBox>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

#include "ui/components/section_frame.h"
#include "ui/style_sheets.h"
#include "ui/theme.h"

namespace orvanta::ui {

namespace {

// Size of the arrow area at the right end, and of the chevron drawn in it.
constexpr int ARROW_AREA_WIDTH = 36;
constexpr qreal CHEVRON_HALF_WIDTH = 4.5;
constexpr qreal CHEVRON_HEIGHT = 4.5;
constexpr qreal CHEVRON_PEN = 1.6;

// A combo box that draws its own chevron: the style sheet gives the box its rounded face, and
// the platform style's arrow button would put a square block over the rounded end.
class DropdownBox : public QComboBox {
  public:
    using QComboBox::QComboBox;

  protected:
    void paintEvent(QPaintEvent* event) override {
        QComboBox::paintEvent(event);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QPointF centre(width() - ARROW_AREA_WIDTH / 2.0, height() / 2.0);
        QPainterPath chevron;
        chevron.moveTo(centre.x() - CHEVRON_HALF_WIDTH, centre.y() - CHEVRON_HEIGHT / 2);
        chevron.lineTo(centre.x(), centre.y() + CHEVRON_HEIGHT / 2);
        chevron.lineTo(centre.x() + CHEVRON_HALF_WIDTH, centre.y() - CHEVRON_HEIGHT / 2);
        painter.setPen(QPen(QColor(QLatin1String(theme::TEXT_PRIMARY)), CHEVRON_PEN, Qt::SolidLine,
                            Qt::RoundCap, Qt::RoundJoin));
        painter.drawPath(chevron);
    }
};

}  // namespace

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

    dropdown = new DropdownBox(this);
    dropdown->setObjectName(object_name + QStringLiteral("_dropdown"));
    dropdown->setFont(make_font(theme::FONT_BODY));
    dropdown->setFixedHeight(theme::CONTROL_HEIGHT);
    dropdown->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    dropdown->setStyleSheet(dropdown_style(dropdown->objectName(), ARROW_AREA_WIDTH));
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
            [this](int index) { _select(dropdown->itemData(index).toString()); });
}

void DropdownSection::_set_entries(const QStringList& entries, const QString& selected) {
    QList<Entry> plain;
    plain.reserve(entries.size());
    for (const QString& entry : entries) {
        plain.append({entry, entry});
    }
    _set_entries(plain, selected);
}

void DropdownSection::_set_entries(const QList<Entry>& entries, const QString& selected) {
    dropdown->clear();
    for (const Entry& entry : entries) {
        dropdown->addItem(entry.text, entry.value);
    }
    _show(selected);
}

void DropdownSection::_show(const QString& value) {
    _selected = value;
    dropdown->setCurrentIndex(_index_of(value));
}

bool DropdownSection::_has_entry(const QString& value) const {
    return _index_of(value) >= 0;
}

int DropdownSection::_index_of(const QString& value) const {
    return dropdown->findData(value, Qt::UserRole, Qt::MatchExactly | Qt::MatchCaseSensitive);
}

void DropdownSection::_select(const QString& value) {
    _selected = value;
    if (_on_change) {
        _on_change(value);
    }
}

}  // namespace orvanta::ui
