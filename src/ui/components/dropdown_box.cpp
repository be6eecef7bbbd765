#include "ui/components/dropdown_box.h"

#include <QPainter>
#include <QPainterPath>

#include "ui/style_sheets.h"
#include "ui/theme.h"

namespace orvanta::ui {

namespace {

// Size of the arrow area at the right end, and of the chevron drawn in it.
constexpr int ARROW_AREA_WIDTH = 36;
constexpr qreal CHEVRON_HALF_WIDTH = 4.5;
constexpr qreal CHEVRON_HEIGHT = 4.5;
constexpr qreal CHEVRON_PEN = 1.6;

// The style sheet gives the box its rounded face; the chevron is drawn over it.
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
        const char* color = isEnabled() ? theme::TEXT_PRIMARY : theme::TEXT_MUTED;
        painter.setPen(QPen(QColor(QLatin1String(color)), CHEVRON_PEN, Qt::SolidLine, Qt::RoundCap,
                            Qt::RoundJoin));
        painter.drawPath(chevron);
    }
};

}  // namespace

QComboBox* new_dropdown_box(QWidget* parent, const QString& object_name) {
    auto* box = new DropdownBox(parent);
    box->setObjectName(object_name);
    box->setFont(make_font(theme::FONT_BODY));
    box->setFixedHeight(theme::CONTROL_HEIGHT);
    box->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    box->setStyleSheet(dropdown_style(object_name, ARROW_AREA_WIDTH));
    box->setCursor(Qt::PointingHandCursor);
    return box;
}

}  // namespace orvanta::ui
