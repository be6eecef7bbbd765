#include "ui/components/api_key.h"

#include <optional>

#include <QCoreApplication>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "ui/components/section_frame.h"
#include "ui/style_sheets.h"
#include "ui/theme.h"

namespace orvanta::ui {

namespace {

constexpr int ENTRY_BUTTON_GAP = 10;
// Below this the row is too narrow for a useful entry, and its width is left as it is.
constexpr int MIN_ENTRY_WIDTH = 80;
constexpr int WIDTH_REPOLL_MS = 10;

// A line edit whose preferred width can be set from outside: the width rule sets what the
// entry asks its layout for, never a minimum, so the window can still be made narrower.
class KeyEntry : public QLineEdit {
  public:
    using QLineEdit::QLineEdit;

    void set_requested_width(int width) {
        if (_requested_width != width) {
            _requested_width = width;
            updateGeometry();
        }
    }

    QSize sizeHint() const override {
        QSize hint = QLineEdit::sizeHint();
        if (_requested_width) {
            hint.setWidth(*_requested_width);
        }
        return hint;
    }

  private:
    std::optional<int> _requested_width;
};

}  // namespace

ApiKeySection::ApiKeySection(QWidget* parent, KeyCallback on_save, KeyCallback on_change)
    : QFrame(parent), _on_save(std::move(on_save)), _on_change(std::move(on_change)) {
    const SectionFrame frame =
        build_section_frame(this, QStringLiteral("api_key"), QStringLiteral("API Key"));
    label = frame.label;

    api_frame = new QFrame(this);
    api_frame->setObjectName(QStringLiteral("api_key_frame"));
    api_frame->setStyleSheet(frame_style(api_frame->objectName(), {}));
    auto* row = new QGridLayout(api_frame);
    row->setContentsMargins(0, 0, 0, 0);
    row->setHorizontalSpacing(ENTRY_BUTTON_GAP);
    row->setVerticalSpacing(0);
    row->setColumnStretch(0, 1);
    row->setColumnStretch(1, 0);

    api_entry = new KeyEntry(api_frame);
    entry = api_entry;
    api_entry->setObjectName(QStringLiteral("api_key_entry"));
    api_entry->setFont(make_font(theme::FONT_BODY));
    api_entry->setFixedHeight(theme::CONTROL_HEIGHT);
    api_entry->setStyleSheet(text_entry_style(api_entry->objectName()));
    api_entry->setPlaceholderText(QStringLiteral("Enter your API key"));
    // Masked: never shown, and the toolkit refuses to copy or cut it out of the field.
    api_entry->setEchoMode(QLineEdit::Password);
    api_entry->installEventFilter(this);
    // The entry reads its mask character from the style only when its style changes. Under a
    // parent with a style sheet its own sheet arrives without such a change, so the mask
    // would stay the platform's; polish it and let it read the character again.
    api_entry->ensurePolished();
    QEvent style_change(QEvent::StyleChange);
    QCoreApplication::sendEvent(api_entry, &style_change);
    row->addWidget(api_entry, 0, 0);

    save_button = new QPushButton(QStringLiteral("Save API Key"), api_frame);
    save_button->setObjectName(QStringLiteral("save_api_key_button"));
    save_button->setAccessibleName(save_button->text());
    save_button->setFont(make_font(theme::FONT_BODY));
    save_button->setFixedSize(_SAVE_BUTTON_WIDTH, theme::CONTROL_HEIGHT);
    save_button->setCursor(Qt::PointingHandCursor);
    // Focus comes from the keyboard only, so the focus border never lingers after a click.
    save_button->setFocusPolicy(Qt::TabFocus);
    save_button->setStyleSheet(
        button_style(save_button->objectName(),
                     {theme::BG_ELEVATED, theme::HOVER_ELEVATED, theme::TEXT_PRIMARY, theme::BORDER,
                      1, theme::CORNER_RADIUS_BUTTON, theme::TEXT_PRIMARY}) +
        QLatin1Char(' ') + button_focus_style(save_button->objectName()));
    connect(save_button, &QPushButton::clicked, this, [this] { _save(); });
    row->addWidget(save_button, 0, 1);

    place_section_control(frame, api_frame, api_entry);

    _width_repoll = new QTimer(this);
    _width_repoll->setObjectName(QStringLiteral("api_key_width_repoll"));
    _width_repoll->setSingleShot(true);
    _width_repoll->setInterval(WIDTH_REPOLL_MS);
    connect(_width_repoll, &QTimer::timeout, this, [this] { _sync_entry_width(); });
    api_frame->installEventFilter(this);
    QTimer::singleShot(0, this, [this] { _sync_entry_width(); });
}

QString ApiKeySection::get_api_key() const {
    return api_entry->text().trimmed();
}

void ApiKeySection::set_api_key(const QString& key) {
    api_entry->setText(key);
    _notify_change();
}

bool ApiKeySection::eventFilter(QObject* watched, QEvent* event) {
    if (watched == api_entry &&
        (event->type() == QEvent::KeyRelease || event->type() == QEvent::FocusOut)) {
        _notify_change();
    } else if (watched == api_frame && event->type() == QEvent::Resize) {
        _sync_entry_width();
    }
    return QFrame::eventFilter(watched, event);
}

void ApiKeySection::_save() {
    if (_on_save) {
        _on_save(get_api_key());
    }
}

void ApiKeySection::_notify_change() {
    if (_on_change) {
        _on_change(get_api_key());
    }
}

void ApiKeySection::_sync_entry_width() {
    // A frame that has never been shown has no laid-out width, whatever its default geometry.
    const int frame_width = api_frame->isVisible() ? api_frame->width() : 0;
    if (frame_width <= 1) {
        _width_repoll->start();
        return;
    }
    const int available = frame_width - _SAVE_BUTTON_WIDTH - ENTRY_BUTTON_GAP;
    if (available > MIN_ENTRY_WIDTH) {
        static_cast<KeyEntry*>(api_entry)->set_requested_width(available);
    }
}

}  // namespace orvanta::ui
