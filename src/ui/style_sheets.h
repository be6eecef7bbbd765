#pragma once

// Style sheet and font builders: one function per widget kind, all fed from theme.h, so a
// colour or radius is written down once and every section draws it the same way.

#include <QFont>
#include <QString>

#include "ui/theme.h"

class QApplication;

namespace orvanta::ui {

// "Segoe UI" is the family the look is designed around; where it is not installed Inter
// stands in, and the colour emoji font covers the emoji in the interface texts. Call once,
// before the first widget is created.
void install_font_substitutes();

// The dark base look (Fusion style, dark palette, green selection) that every widget shows
// unless it sets colours of its own.
void apply_dark_appearance(QApplication& app);

QFont make_font(const theme::FontSpec& face);

struct FrameLook {
    const char* fill = nullptr;  // nullptr: transparent
    int radius = 0;
    int border_width = 0;
    const char* border_color = nullptr;
};

// Style of one QFrame, selected by its object name so that it never leaks into children.
QString frame_style(const QString& object_name, const FrameLook& look);

// A label with a text colour on a transparent background.
QString label_style(const char* color);

struct ButtonLook {
    const char* fill;
    const char* hover_fill;
    const char* text;
    const char* border_color;
    int border_width;
    int radius;
    const char* disabled_text = nullptr;  // nullptr: same as text
};

QString button_style(const QString& object_name, const ButtonLook& look);

// A flat, borderless single-line field drawn on a given fill.
QString flat_line_edit_style(const QString& object_name, const char* fill, const char* text);

// A single-line text entry on the input fill: 1 px border, 2 px focus border while it has focus
// (the text does not move when the border widens), password characters drawn as "•".
QString text_entry_style(const QString& object_name);

// A dropdown option menu on the elevated fill with its hover colour, the opened list on the
// surface colour; a 2 px focus border while it has keyboard focus. The arrow area at the right
// end, `arrow_width` px wide, is left empty for the widget to draw its own arrow in.
QString dropdown_style(const QString& object_name, int arrow_width);

// A link-like push button: accent text on whatever lies under it, no face and no border, so
// that it can sit in a title's line without looking like a control of the row below. Hover
// and keyboard focus underline it; disabled, its text is muted.
QString link_button_style(const QString& object_name);

// The 2 px focus border for a push button that is reached with the keyboard.
QString button_focus_style(const QString& object_name);

// A borderless, transparent scroll area whose vertical scroll bar is a thin rounded handle.
QString scroll_area_style(const QString& object_name);

// The gallery's list of tiles: the input fill with the field border, and the thin scroll bar.
QString gallery_style(const QString& object_name);

}  // namespace orvanta::ui
