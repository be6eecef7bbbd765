/*
 * Shows the large create button, a rounded progress bar with a centred percentage, and a status
 * line with a coloured dot; the controller calls its setters to switch between the enabled,
 * generating and completed looks. Progress is animated by a single-shot timer that re-arms itself
 * once per step. Each step draws an interpolated value through _render_progress, which clamps it,
 * relabels the bar, lays out the fill and emits progress_rendered. An event filter re-lays the
 * fill when the track is resized and swaps the pressed face colour on left-button press and
 * release. The _enabled flag gates clicks and press styling.
 */
#include "ui/components/create_button.h"

#include <algorithm>
#include <cmath>

#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainterPath>
#include <QPushButton>
#include <QRegion>
#include <QTimer>

#include "ui/status_helpers.h"
#include "ui/style_sheets.h"
#include "ui/theme.h"

namespace orvanta::ui {

namespace {

// The controller sets the button state and the status on every keystroke; a new style sheet
// re-polishes the widget even when it is the same text, so an unchanged look is left alone.
void restyle(QWidget* widget, const QString& sheet) {
    if (widget->styleSheet() != sheet) {
        widget->setStyleSheet(sheet);
    }
}

constexpr int STATUS_DOT_SIZE = 8;
// Vertical padding above and below the dot; the status row's minimum height becomes 8 + 2 × 7 = 22
// pixels.
constexpr int STATUS_DOT_PAD_Y = 7;
constexpr int STATUS_LABEL_GAP = 8;
// A target within this distance of the drawn value is drawn at once with no animation; for
// example, going from 0.4995 to 0.5 never starts the timer.
constexpr double SAME_VALUE_EPSILON = 0.001;
// Half the bar's height, so both ends of the track and of the fill are semicircles.
constexpr int BAR_RADIUS = theme::PROGRESS_BAR_HEIGHT / 2;

QString dot_style(const char* color) {
    // Half the dot's size is passed the same way BAR_RADIUS is for the bar, which rounds the
    // 8-pixel square into a circle.
    return frame_style(QStringLiteral("status_dot"), {color, STATUS_DOT_SIZE / 2, 0, nullptr});
}

// Whole percent of a value in 0..1, ties to the even number (12.5 gives 12, 37.5 gives 38).
int percent_of(double value) {
    // Callers pass values that are already clamped; for example, 0.994 gives 99 and 0.996 gives
    // 100.
    return static_cast<int>(std::nearbyint(value * 100.0));
}

}  // namespace

// One stretched column holds three rows: the button, the progress track and the status row.
CreateButtonSection::CreateButtonSection(QWidget* parent, ClickCallback on_click)
    : QFrame(parent), _on_click(std::move(on_click)) {
    setObjectName(QStringLiteral("create_button_section"));
    setStyleSheet(frame_style(objectName(), {}));

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(0);
    grid->setVerticalSpacing(theme::CREATE_PROGRESS_GAP);
    grid->setColumnStretch(0, 1);

    // Starts with the default text; the set_enabled(false) call at the end changes only the look,
    // so this text stays.
    button = new QPushButton(DEFAULT_TEXT, this);
    button->setObjectName(QStringLiteral("create_pack_button"));
    button->setAccessibleName(DEFAULT_TEXT);
    button->setFont(make_font(theme::FONT_BUTTON_LARGE));
    button->setFixedHeight(theme::CREATE_BUTTON_HEIGHT);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    button->setCursor(Qt::PointingHandCursor);
    // Watched for left-button press and release, which switch the face to the pressed colour and
    // back.
    button->installEventFilter(this);
    connect(button, &QPushButton::clicked, this, [this] {
        // _enabled is checked as well as the widget's own enabled state, so a click while the
        // section is marked not enabled does nothing.
        if (_enabled && _on_click) {
            _on_click();
        }
    });
    grid->addWidget(button, 0, 0);

    progress_track = new QFrame(this);
    progress_track->setObjectName(QStringLiteral("progress_track"));
    progress_track->setStyleSheet(frame_style(
        progress_track->objectName(), {theme::PROGRESS_TRACK_COLOR, BAR_RADIUS, 0, nullptr}));
    progress_track->setFixedHeight(theme::PROGRESS_BAR_HEIGHT);
    // Watched for resizes, because the fill and label inside it are positioned by hand.
    progress_track->installEventFilter(this);
    grid->addWidget(progress_track, 1, 0);

    // Placed by hand inside the track rather than laid out: the fill's width follows the value.
    progress_fill = new QFrame(progress_track);
    progress_fill->setObjectName(QStringLiteral("progress_fill"));
    progress_fill->setStyleSheet(frame_style(progress_fill->objectName(),
                                             {theme::PROGRESS_FILL_COLOR, BAR_RADIUS, 0, nullptr}));
    // Stays hidden until the fill has a width above zero.
    progress_fill->hide();

    // Also a child of the track; _layout_progress centres it and raises it above the fill.
    progress_label = new QLabel(QStringLiteral("0%"), progress_track);
    progress_label->setObjectName(QStringLiteral("progress_label"));
    progress_label->setFont(make_font(theme::FONT_CAPTION));
    progress_label->setStyleSheet(label_style(theme::TEXT_PRIMARY));
    progress_label->setAlignment(Qt::AlignCenter);
    progress_label->setAccessibleName(progress_label->text());
    progress_label->setAccessibleDescription(QStringLiteral("Progress"));

    status_row = new QFrame(this);
    status_row->setObjectName(QStringLiteral("status_row"));
    status_row->setStyleSheet(frame_style(status_row->objectName(), {}));
    status_row->setFixedHeight(theme::STATUS_LINE_HEIGHT);
    grid->addWidget(status_row, 2, 0);

    auto* row = new QGridLayout(status_row);
    row->setContentsMargins(0, 0, 0, 0);
    row->setHorizontalSpacing(STATUS_LABEL_GAP);
    row->setColumnStretch(1, 1);

    status_dot = new QFrame(status_row);
    status_dot->setObjectName(QStringLiteral("status_dot"));
    status_dot->setFixedSize(STATUS_DOT_SIZE, STATUS_DOT_SIZE);
    status_dot->setStyleSheet(dot_style(theme::STATUS_DOT_READY));
    // Keeps the dot's current colour readable as a property; set_status updates it together with
    // the sheet.
    status_dot->setProperty("dot_color", QString::fromLatin1(theme::STATUS_DOT_READY));
    row->addWidget(status_dot, 0, 0, Qt::AlignLeft | Qt::AlignVCenter);
    row->setRowMinimumHeight(0, STATUS_DOT_SIZE + 2 * STATUS_DOT_PAD_Y);

    status_label = new QLabel(QStringLiteral("Ready"), status_row);
    status_label->setObjectName(QStringLiteral("status_label"));
    status_label->setFont(make_font(theme::FONT_STATUS));
    status_label->setStyleSheet(label_style(theme::STATUS_TEXT));
    status_label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Messages carry service answers and prompt text: they are shown exactly as written,
    // never read as markup.
    status_label->setTextFormat(Qt::PlainText);
    // A long message is cut at the window's edge; it never widens the panel or the window.
    status_label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    status_label->setAccessibleName(status_label->text());
    status_label->setAccessibleDescription(QStringLiteral("Status"));
    row->addWidget(status_label, 0, 1);

    // Single-shot: each tick restarts it, so stopping it cancels every remaining step. The
    // interval is set per animation.
    _animation_id = new QTimer(this);
    _animation_id->setObjectName(QStringLiteral("progress_animation"));
    _animation_id->setSingleShot(true);
    connect(_animation_id, &QTimer::timeout, this, [this] { _animation_tick(); });

    // Applies the disabled look and clears _enabled, so clicks are ignored until
    // set_enabled(true).
    set_enabled(false);
}

// Enabling resets the face to the accent colour and the text to the default, undoing the
// generating or completed text. Disabling changes only the look and keeps whatever text is shown.
void CreateButtonSection::set_enabled(bool enabled) {
    _enabled = enabled;
    if (enabled) {
        _apply_enabled_style(theme::ACCENT);
        _set_button_text(DEFAULT_TEXT);
    } else {
        _apply_disabled_style();
    }
}

void CreateButtonSection::set_generating() {
    _enabled = false;
    _apply_disabled_style();
    _set_button_text(GENERATING_TEXT);
}

// Changes only the text; for example, (2, 5) shows "Generating image 2/5...". The style and
// _enabled are left as they are.
void CreateButtonSection::set_generating_progress(int current, int total) {
    _set_button_text(QStringLiteral("Generating image %1/%2...").arg(current).arg(total));
}

void CreateButtonSection::set_completed() {
    _enabled = false;
    _apply_disabled_style();
    _set_button_text(COMPLETED_TEXT);
}

// Restores only the text; the style and _enabled stay as the last setter left them.
void CreateButtonSection::restore_default() {
    _set_button_text(DEFAULT_TEXT);
}

// The dot colour is chosen from the message text by status_dot_color. The sheet is rewritten only
// when that colour changes, but status_shown is emitted on every call, even for a repeated
// message.
void CreateButtonSection::set_status(const QString& message) {
    status_label->setText(message);
    status_label->setAccessibleName(message);
    const char* color = status_dot_color(message);
    restyle(status_dot, dot_style(color));
    status_dot->setProperty("dot_color", QString::fromLatin1(color));
    Q_EMIT status_shown(message);
}

void CreateButtonSection::set_progress(int current, int total) {
    // A total of zero or less animates back to 0; otherwise, for example, 3 of 4 animates to 0.75.
    // A current above total gives more than 1, which animate_progress_to clamps to 1.
    if (total <= 0) {
        animate_progress_to(0.0);
        return;
    }
    animate_progress_to(static_cast<double>(current) / static_cast<double>(total));
}

// Stops any running animation and starts the new one from the value currently drawn, so a new
// target mid-animation continues from where the bar is. Steps below 1 become 1 and a negative
// interval becomes 0.
void CreateButtonSection::animate_progress_to(double target, int steps, int interval_ms) {
    target = std::clamp(target, 0.0, 1.0);
    _animation_id->stop();
    const double start = _progress_value;
    // Drawn at once with the timer left stopped, so animation_pending() is false afterwards.
    if (std::abs(start - target) < SAME_VALUE_EPSILON) {
        _render_progress(target);
        return;
    }
    _animation_start = start;
    _animation_target = target;
    _animation_step = 0;
    _animation_steps = std::max(steps, 1);
    _animation_id->setInterval(std::max(interval_ms, 0));
    // The first step is drawn before this returns; with the defaults of 16 steps at 20 ms, the
    // other 15 steps follow over about 300 ms.
    _animation_tick();
}

// Step n of N draws start + (target − start) × n / N. For example, going from 0 to 0.5 in 16
// steps, the first tick draws 0.03125, shown as 3%.
void CreateButtonSection::_animation_tick() {
    ++_animation_step;
    _render_progress(_animation_start + (_animation_target - _animation_start) *
                                            (static_cast<double>(_animation_step) /
                                             static_cast<double>(_animation_steps)));
    if (_animation_step >= _animation_steps) {
        // Draws the exact target to remove any floating-point drift, so the last tick emits
        // progress_rendered twice.
        _render_progress(_animation_target);
        return;
    }
    // Re-arms the single-shot timer for the next step.
    _animation_id->start();
}

// Cancels any pending step and draws 0 at once, with no animation.
void CreateButtonSection::reset_progress() {
    _animation_id->stop();
    _render_progress(0.0);
}

// True only while a tick is waiting on the timer.
bool CreateButtonSection::animation_pending() const {
    return _animation_id->isActive();
}

void CreateButtonSection::_render_progress(double value) {
    // Clamped again because ticks pass interpolated values straight in.
    _progress_value = std::clamp(value, 0.0, 1.0);
    progress_label->setText(QStringLiteral("%1%").arg(percent_of(_progress_value)));
    progress_label->setAccessibleName(progress_label->text());
    _layout_progress();
    Q_EMIT progress_rendered(_progress_value);
}

void CreateButtonSection::_layout_progress() {
    const int track_w = progress_track->width();
    const int track_h = progress_track->height();
    // The fill width truncates toward zero: 0.5 of a 301-pixel track gives 150.
    const int fill_w = static_cast<int>(_progress_value * track_w);
    progress_fill->setGeometry(0, 0, fill_w, track_h);
    progress_fill->setVisible(fill_w > 0);
    // A fill narrower than its two rounded ends loses its rounding altogether in style
    // sheets, and its square corners would stick out of the track's round end. Clip it to
    // the track's shape instead.
    if (fill_w > 0 && fill_w < 2 * BAR_RADIUS) {
        QPainterPath track_shape;
        track_shape.addRoundedRect(QRectF(0, 0, track_w, track_h), BAR_RADIUS, BAR_RADIUS);
        QPainterPath fill_area;
        fill_area.addRect(QRectF(0, 0, fill_w, track_h));
        // The mask is the track's rounded shape cut down to the fill's width, converted to an
        // integer polygon region.
        progress_fill->setMask(
            QRegion(track_shape.intersected(fill_area).toFillPolygon().toPolygon()));
    } else {
        progress_fill->clearMask();
    }
    // The label is resized to its text and then centred; the offsets use integer division, so an
    // odd leftover pixel goes to the right or bottom.
    progress_label->adjustSize();
    progress_label->move((track_w - progress_label->width()) / 2,
                         (track_h - progress_label->height()) / 2);
    // Keeps the label above the fill, which would otherwise hide it.
    progress_label->raise();
}

void CreateButtonSection::_set_button_text(const QString& text) {
    button->setText(text);
    button->setAccessibleName(text);
}

void CreateButtonSection::_apply_enabled_style(const char* fill) {
    // Recorded for button_fill(), which reports the current face colour.
    _fill = fill;
    // While the press is held the face shows the pressed colour even under the pointer.
    const char* hover = fill == theme::ACCENT_PRESSED ? theme::ACCENT_PRESSED : theme::ACCENT_HOVER;
    button->setEnabled(true);
    restyle(button, button_style(button->objectName(),
                                 {fill, hover, theme::TEXT_ON_ACCENT, theme::ACCENT_GLOW, 2,
                                  theme::CORNER_RADIUS_XL, theme::TEXT_ON_ACCENT}));
}

void CreateButtonSection::_apply_disabled_style() {
    _fill = theme::ACCENT_DISABLED;
    button->setEnabled(false);
    // The fill and hover colours are the same, so hovering a disabled button shows no change.
    restyle(button,
            button_style(button->objectName(),
                         {theme::ACCENT_DISABLED, theme::ACCENT_DISABLED, theme::TEXT_DISABLED,
                          theme::BORDER_SUBTLE, 1, theme::CORNER_RADIUS_XL, theme::TEXT_DISABLED}));
}

// Does nothing while not enabled, so a disabled button never shows the pressed colour.
void CreateButtonSection::_on_press() {
    if (_enabled) {
        _apply_enabled_style(theme::ACCENT_PRESSED);
    }
}

// Restores the accent face on any left-button release, even one outside the button.
void CreateButtonSection::_on_release() {
    if (_enabled) {
        _apply_enabled_style(theme::ACCENT);
    }
}

// Every event is handed to the base filter afterwards rather than consumed here.
bool CreateButtonSection::eventFilter(QObject* watched, QEvent* event) {
    if (watched == progress_track && event->type() == QEvent::Resize) {
        _layout_progress();
    } else if (watched == button && (event->type() == QEvent::MouseButtonPress ||
                                     event->type() == QEvent::MouseButtonRelease)) {
        // Only the left button changes the face; other buttons pass through untouched.
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            if (event->type() == QEvent::MouseButtonPress) {
                _on_press();
            } else {
                _on_release();
            }
        }
    }
    return QFrame::eventFilter(watched, event);
}

}  // namespace orvanta::ui
