/*
 * Builds Qt style sheet strings and fonts from the theme constants. Each style builder selects its
 * widget by "#object_name", so the rules reach only that widget and not its children. The values
 * are filled in with QString::arg. The application-wide pieces, font substitutes and the Fusion
 * style with its dark palette, are set on the application once. The per-widget strings are set on
 * each widget. Two private helpers turn a nullable fill or border into a rule. The padding
 * constants offset the focus border so that text does not move when the border widens.
 */
#include "ui/style_sheets.h"

#include <QApplication>
#include <QColor>
#include <QPalette>
#include <QStyleFactory>

namespace orvanta::ui {

void install_font_substitutes() {
    // Qt consults these families in list order when the theme's family is not installed.
    QFont::insertSubstitutions(QString::fromLatin1(theme::FONT_FAMILY),
                               {QStringLiteral("Inter"), QStringLiteral("Noto Color Emoji")});
}

void apply_dark_appearance(QApplication& app) {
    // QStyleFactory::create returns null when Fusion is not available. The platform style then
    // stays, and the palette below is still applied.
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) {
        app.setStyle(fusion);
    }
    // A default palette; every role not set here keeps its default colour.
    QPalette p;
    const QColor window(theme::BG_DARK);
    const QColor surface(theme::BG_SURFACE);
    const QColor text(theme::TEXT_PRIMARY);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, QColor(theme::BG_INPUT));
    p.setColor(QPalette::AlternateBase, surface);
    p.setColor(QPalette::ToolTipBase, surface);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::PlaceholderText, QColor(theme::TEXT_PLACEHOLDER));
    p.setColor(QPalette::Button, QColor(theme::BG_ELEVATED));
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, QColor(theme::TEXT_ON_ACCENT));
    p.setColor(QPalette::Highlight, QColor(theme::ACCENT_PRESSED));
    p.setColor(QPalette::HighlightedText, QColor(theme::TEXT_ON_ACCENT));
    p.setColor(QPalette::Link, QColor(theme::TEXT_ACCENT));
    // The calls without a colour group set the colour for every group. These three then override
    // it for disabled widgets only, so disabled text, window text and button text are drawn muted.
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(theme::TEXT_MUTED));
    p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(theme::TEXT_MUTED));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(theme::TEXT_MUTED));
    app.setPalette(p);
}

QFont make_font(const theme::FontSpec& face) {
    QFont font(QString::fromLatin1(face.family));
    // A pixel size rather than a point size, so the theme's sizes keep their proportions on every
    // screen.
    font.setPixelSize(face.pixel_size);
    font.setBold(face.bold);
    return font;
}

namespace {

// A zero or negative width, or no colour, gives "border: none;". A width of 1 with "#383838" gives
// "border: 1px solid #383838;".
QString border_rule(int width, const char* color) {
    if (width <= 0 || color == nullptr) {
        return QStringLiteral("border: none;");
    }
    return QStringLiteral("border: %1px solid %2;").arg(width).arg(QLatin1String(color));
}

// A null fill yields a transparent background, so a frame or button without a fill shows whatever
// lies under it.
QString fill_rule(const char* fill) {
    return fill == nullptr ? QStringLiteral("background: transparent;")
                           : QStringLiteral("background-color: %1;").arg(QLatin1String(fill));
}

}  // namespace

QString frame_style(const QString& object_name, const FrameLook& look) {
    // The three-argument arg fills %1, %2 and %3 in one pass, and the radius then fills %4. For
    // "panel" with fill BG_SURFACE, radius 14 and no border, the result is "#panel {
    // background-color: #161616; border: none; border-radius: 14px; }".
    return QStringLiteral("#%1 { %2 %3 border-radius: %4px; }")
        .arg(object_name, fill_rule(look.fill), border_rule(look.border_width, look.border_color))
        .arg(look.radius);
}

QString label_style(const char* color) {
    return QStringLiteral("QLabel { color: %1; background: transparent; }")
        .arg(QLatin1String(color));
}

QString button_style(const QString& object_name, const ButtonLook& look) {
    // Without a disabled text colour, a disabled button keeps its normal text colour.
    const char* disabled_text = look.disabled_text != nullptr ? look.disabled_text : look.text;
    const QString base =
        QStringLiteral("QPushButton#%1 { %2 color: %3; %4 border-radius: %5px; padding: 0 8px; }")
            .arg(object_name, fill_rule(look.fill), QLatin1String(look.text),
                 border_rule(look.border_width, look.border_color))
            .arg(look.radius);
    const QString hover =
        QStringLiteral("QPushButton#%1:hover { %2 }").arg(object_name, fill_rule(look.hover_fill));
    // The disabled rule repeats the normal fill, so a disabled button differs from an enabled one
    // only in its text colour.
    const QString disabled =
        QStringLiteral("QPushButton#%1:disabled { %2 color: %3; }")
            .arg(object_name, fill_rule(look.fill), QLatin1String(disabled_text));
    // The three rules are joined with spaces into one sheet for the button.
    return base + QLatin1Char(' ') + hover + QLatin1Char(' ') + disabled;
}

QString flat_line_edit_style(const QString& object_name, const char* fill, const char* text) {
    return QStringLiteral(
               "QLineEdit#%1 { background-color: %2; color: %3; border: none; padding: 0; "
               "selection-background-color: %4; selection-color: %5; }")
        .arg(object_name, QLatin1String(fill), QLatin1String(text),
             QLatin1String(theme::ACCENT_PRESSED), QLatin1String(theme::TEXT_ON_ACCENT));
}

namespace {

// Horizontal inner padding of entries and dropdowns, counted from the outer edge of the border.
constexpr int FIELD_PAD_X = 12;
// Focus borders are 2 px wide. The focus paddings subtract this width so that the content keeps
// its place.
constexpr int FOCUS_BORDER_WIDTH = 2;
// Minimum height of each row in a dropdown's opened list.
constexpr int LIST_ITEM_HEIGHT = 30;
// Width of the thin vertical scroll bars. Half of it, 3, is the handle's corner radius, which
// rounds the handle fully.
constexpr int SCROLL_BAR_WIDTH = 6;

}  // namespace

QString text_entry_style(const QString& object_name) {
    // U+2022 BULLET for every masked character, whatever the platform style would pick.
    constexpr int PASSWORD_CHARACTER = 0x2022;
    // At rest the border is 1 px and the padding 11 px, 12 in all, which is FIELD_PAD_X. With
    // focus the border is 2 px and the padding 10 px, again 12, so the text stays in place. Each
    // chained arg fills the lowest placeholder left, which is why %9 gets its own last call. The
    // password character goes in as the decimal code point 8226.
    return QStringLiteral(
               "QLineEdit#%1 { background-color: %2; color: %3; border: 1px solid %4; "
               "border-radius: %5px; padding: 0 %6px; selection-background-color: %7; "
               "selection-color: %8; lineedit-password-character: %9; } ")
               .arg(object_name, QLatin1String(theme::BG_INPUT), QLatin1String(theme::TEXT_PRIMARY),
                    QLatin1String(theme::BORDER))
               .arg(theme::CORNER_RADIUS_BUTTON)
               .arg(FIELD_PAD_X - 1)
               .arg(QLatin1String(theme::ACCENT_PRESSED), QLatin1String(theme::TEXT_ON_ACCENT))
               .arg(PASSWORD_CHARACTER) +
           QStringLiteral("QLineEdit#%1:focus { border: %2px solid %3; padding: 0 %4px; }")
               .arg(object_name)
               .arg(FOCUS_BORDER_WIDTH)
               .arg(QLatin1String(theme::BORDER_FOCUS))
               .arg(FIELD_PAD_X - FOCUS_BORDER_WIDTH);
}

// At rest the box has no border and 12 px of padding. With focus it has a 2 px border and 10 px of
// padding, so the text edge stays 12 px from the outer edge. "combobox-popup: 0" asks Qt for the
// plain list popup rather than the style's menu-like one.
QString dropdown_style(const QString& object_name, int arrow_width) {
    const QString box =
        QStringLiteral(
            "QComboBox#%1 { background-color: %2; color: %3; border: none; border-radius: %4px; "
            "padding: 0 %5px; combobox-popup: 0; } "
            "QComboBox#%1:hover { background-color: %6; } "
            "QComboBox#%1:focus { border: %7px solid %8; padding: 0 %9px; } ")
            .arg(object_name, QLatin1String(theme::BG_ELEVATED), QLatin1String(theme::TEXT_PRIMARY))
            .arg(theme::CORNER_RADIUS_BUTTON)
            .arg(FIELD_PAD_X)
            .arg(QLatin1String(theme::HOVER_ELEVATED))
            .arg(FOCUS_BORDER_WIDTH)
            .arg(QLatin1String(theme::BORDER_FOCUS))
            .arg(FIELD_PAD_X - FOCUS_BORDER_WIDTH) +
        QStringLiteral("QComboBox#%1:disabled { color: %2; } ")
            .arg(object_name, QLatin1String(theme::TEXT_MUTED));
    // The list items are padded by 10 px. %3 is used twice, so selected and hovered rows keep the
    // primary text colour on the HOVER_ELEVATED fill.
    const QString list =
        QStringLiteral(
            "QComboBox#%1 QAbstractItemView { background-color: %2; color: %3; border: 1px solid "
            "%4; outline: none; selection-background-color: %5; selection-color: %3; } "
            "QComboBox#%1 QAbstractItemView::item { min-height: %6px; padding: 0 %7px; } "
            "QComboBox#%1 QAbstractItemView::item:hover { background-color: %5; } "
            "QComboBox#%1 QAbstractItemView::item:selected { background-color: %5; color: %3; }")
            .arg(object_name, QLatin1String(theme::BG_SURFACE), QLatin1String(theme::TEXT_PRIMARY),
                 QLatin1String(theme::BORDER), QLatin1String(theme::HOVER_ELEVATED))
            .arg(LIST_ITEM_HEIGHT)
            .arg(FIELD_PAD_X - 2);
    // "image: none" removes the style's arrow. The drop-down area stays transparent and
    // arrow_width px wide, centred at the right, for the widget to paint its own arrow.
    const QString arrow =
        QStringLiteral(
            "QComboBox#%1::drop-down { subcontrol-origin: border; subcontrol-position: center "
            "right; width: %2px; border: none; background: transparent; } "
            "QComboBox#%1::down-arrow { image: none; } ")
            .arg(object_name)
            .arg(arrow_width);
    // The sheet is built as the box rules, then the arrow rules, then the rules for the opened
    // list.
    return box + arrow + list;
}

QString link_button_style(const QString& object_name) {
    return QStringLiteral(
               "QPushButton#%1 { background: transparent; color: %2; border: none; padding: 0 2px; "
               "} "
               "QPushButton#%1:hover { color: %3; text-decoration: underline; } "
               "QPushButton#%1:focus { color: %3; text-decoration: underline; } "
               "QPushButton#%1:disabled { color: %4; }")
        .arg(object_name, QLatin1String(theme::TEXT_ACCENT), QLatin1String(theme::TEXT_PRIMARY),
             QLatin1String(theme::TEXT_MUTED));
}

// Holds only the focus rule; it is meant to be added to a button's own sheet.
QString button_focus_style(const QString& object_name) {
    return QStringLiteral("QPushButton#%1:focus { border: %2px solid %3; }")
        .arg(object_name)
        .arg(FOCUS_BORDER_WIDTH)
        .arg(QLatin1String(theme::BORDER_FOCUS));
}

// Zero-height add-line and sub-line parts remove the scroll bar's arrow buttons. Pages without a
// background leave the track transparent. The handle is drawn in the border colour and turns muted
// on hover.
QString scroll_area_style(const QString& object_name) {
    return QStringLiteral(
               "QScrollArea#%1 { background: transparent; border: none; } "
               "QScrollArea#%1 > QWidget#qt_scrollarea_viewport { background: transparent; } "
               "QScrollArea#%1 QScrollBar:vertical { background: transparent; width: %2px; "
               "margin: 0; } "
               "QScrollArea#%1 QScrollBar::handle:vertical { background-color: %3; "
               "border-radius: %4px; min-height: 24px; } "
               "QScrollArea#%1 QScrollBar::handle:vertical:hover { background-color: %5; } "
               "QScrollArea#%1 QScrollBar::add-line:vertical, QScrollArea#%1 "
               "QScrollBar::sub-line:vertical { height: 0; border: none; background: none; } "
               "QScrollArea#%1 QScrollBar::add-page:vertical, QScrollArea#%1 "
               "QScrollBar::sub-page:vertical { background: none; }")
        .arg(object_name)
        .arg(SCROLL_BAR_WIDTH)
        .arg(QLatin1String(theme::BORDER))
        .arg(SCROLL_BAR_WIDTH / 2)
        .arg(QLatin1String(theme::TEXT_MUTED));
}

// The scroll bar is 10 px wide with a 2 px margin on each side, so its handle is 6 px wide, like
// the scroll area's, with a radius of 3. The border colour %3 also serves as the handle's colour.
QString gallery_style(const QString& object_name) {
    return QStringLiteral(
               "QListView#%1 { background: %2; border: 1px solid %3; border-radius: %4px; "
               "padding: %5px; } "
               "QListView#%1 QScrollBar:vertical { background: transparent; width: %6px; "
               "margin: 2px; } "
               "QListView#%1 QScrollBar::handle:vertical { background-color: %3; "
               "border-radius: %7px; min-height: 24px; } "
               "QListView#%1 QScrollBar::handle:vertical:hover { background-color: %8; } "
               "QListView#%1 QScrollBar::add-line:vertical, QListView#%1 "
               "QScrollBar::sub-line:vertical { height: 0; border: none; background: none; } "
               "QListView#%1 QScrollBar::add-page:vertical, QListView#%1 "
               "QScrollBar::sub-page:vertical { background: none; }")
        .arg(object_name)
        .arg(QLatin1String(theme::BG_INPUT))
        .arg(QLatin1String(theme::BORDER))
        .arg(theme::CORNER_RADIUS_BUTTON)
        .arg(theme::GALLERY_FRAME_PADDING)
        .arg(SCROLL_BAR_WIDTH + 4)
        .arg(SCROLL_BAR_WIDTH / 2)
        .arg(QLatin1String(theme::TEXT_MUTED));
}

}  // namespace orvanta::ui
