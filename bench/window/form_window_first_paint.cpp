// A plain form of the same size and weight as the real window: about forty controls of the
// kinds it uses (dropdowns, buttons, line edits, labels, a text editor, a progress bar), in the
// theme's font family, sizes and colours, styled by one style sheet with rounded corners set
// once on the window. Beside it, the real window's start-up shows what it pays beyond what
// such a form costs in Qt itself. It ends after its first paint like the other programs.

#include <cstdio>
#include <cstdlib>

#include <QApplication>
#include <QComboBox>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStringList>
#include <QVBoxLayout>
#include <QWidget>

#include "first_paint_exit.h"
#include "ui/theme.h"

namespace theme = orvanta::theme;

namespace {

// Builds one font rule for a selector from a theme face; for example, "QLabel#title" with a 24 px
// bold face gives "QLabel#title { font-size: 24px; font-weight: bold; } ". The trailing space lets
// rules be appended one after another into a single sheet.
QString font_rule(const char* selector, const theme::FontSpec& face) {
    return QStringLiteral("%1 { font-size: %2px; font-weight: %3; } ")
        .arg(QLatin1String(selector))
        .arg(face.pixel_size)
        .arg(face.bold ? QStringLiteral("bold") : QStringLiteral("normal"));
}

// The whole look in one sheet: colours, corner radii and fonts, selected by widget kind and by
// object name.
QString form_style_sheet() {
    // Each arg() call fills the lowest-numbered markers still left. The five strings fill %1 to
    // %5, the radius fills %6, the next three strings fill %7 to %9, and the button radius fills
    // %10. That one call covers both the QComboBox and QLineEdit uses of %10. The last four
    // strings fill %11 to %14.
    QString sheet =
        QStringLiteral(
            "QWidget#form { background-color: %1; } "
            "QWidget { font-family: \"%2\"; color: %3; } "
            "QFrame#panel { background-color: %4; border: 1px solid %5; border-radius: %6px; } "
            "QLabel { background: transparent; border: none; } "
            "QLabel#subtitle { color: %7; } QLabel#counter, QLabel#status { color: %8; } "
            "QComboBox { background-color: %9; border: none; border-radius: %10px; "
            "padding: 0 12px; } "
            "QComboBox:hover { background-color: %11; } "
            "QComboBox::drop-down { border: none; width: 28px; } "
            "QLineEdit { background-color: %12; border: 1px solid %13; border-radius: %10px; "
            "padding: 0 11px; } "
            "QLineEdit:focus { border: 2px solid %14; padding: 0 10px; } ")
            .arg(QLatin1String(theme::BG_DARK), QLatin1String(theme::FONT_FAMILY),
                 QLatin1String(theme::TEXT_PRIMARY), QLatin1String(theme::BG_SURFACE),
                 QLatin1String(theme::BORDER_SUBTLE))
            .arg(theme::CORNER_RADIUS_XL)
            .arg(QLatin1String(theme::TEXT_SECONDARY), QLatin1String(theme::TEXT_MUTED),
                 QLatin1String(theme::BG_ELEVATED))
            .arg(theme::CORNER_RADIUS_BUTTON)
            .arg(QLatin1String(theme::HOVER_ELEVATED), QLatin1String(theme::BG_INPUT),
                 QLatin1String(theme::BORDER), QLatin1String(theme::BORDER_FOCUS));
    // Its markers are numbered from %1 again, independently of the first part. The trace is: %1
    // and %2, then the button radius as %3, then %4 to %6, then the large radius as %7, then %8 to
    // %10, then the plain radius as %11, then %12 and %13. %2, %5 and %6 each appear twice, so
    // both places get the same colour. The progress bar's 11px radius is written in directly.
    sheet += QStringLiteral(
                 "QPushButton { background-color: %1; border: 1px solid %2; border-radius: %3px; "
                 "padding: 0 8px; } "
                 "QPushButton:hover { background-color: %4; } "
                 "QPushButton:checked { background-color: %5; color: %6; border: none; } "
                 "QPushButton#create { background-color: %5; color: %6; border: none; "
                 "border-radius: %7px; } "
                 "QPushButton#create:disabled { background-color: %8; color: %9; } "
                 "QPlainTextEdit { background-color: %10; border: 1px solid %2; "
                 "border-radius: %11px; padding: 8px; } "
                 "QProgressBar { background-color: %12; border: none; border-radius: 11px; } "
                 "QProgressBar::chunk { background-color: %13; border-radius: 11px; } ")
                 .arg(QLatin1String(theme::BG_ELEVATED), QLatin1String(theme::BORDER))
                 .arg(theme::CORNER_RADIUS_BUTTON)
                 .arg(QLatin1String(theme::HOVER_ELEVATED), QLatin1String(theme::ACCENT),
                      QLatin1String(theme::TEXT_ON_ACCENT))
                 .arg(theme::CORNER_RADIUS_LARGE)
                 .arg(QLatin1String(theme::ACCENT_DISABLED), QLatin1String(theme::TEXT_DISABLED),
                      QLatin1String(theme::BG_INPUT))
                 .arg(theme::CORNER_RADIUS)
                 .arg(QLatin1String(theme::PROGRESS_TRACK_COLOR),
                      QLatin1String(theme::PROGRESS_FILL_COLOR));
    // Sets the body size on every widget. The more specific selectors below, such as object names
    // and the section property, override it by specificity whatever their order in the sheet.
    sheet += font_rule("QWidget", theme::FONT_BODY);
    sheet += font_rule("QLabel#title", theme::FONT_TITLE);
    sheet += font_rule("QLabel#subtitle", theme::FONT_SUBTITLE);
    // Matches labels made by section_label. That property is already set when the window's sheet
    // is applied at the end of main, so the rule takes effect without re-polishing.
    sheet += font_rule("QLabel[section=\"true\"]", theme::FONT_SECTION);
    sheet += font_rule("QPlainTextEdit", theme::FONT_PROMPT);
    sheet += font_rule("QLabel#caption", theme::FONT_CAPTION);
    sheet += font_rule("QLabel#counter", theme::FONT_COUNTER);
    sheet += font_rule("QPushButton#create", theme::FONT_BUTTON_LARGE);
    sheet += font_rule("QLabel#status", theme::FONT_STATUS);
    return sheet;
}

// A label styled as a section heading through the "section" property, not through an object name.
QLabel* section_label(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setProperty("section", true);
    return label;
}

// The fixed height keeps dropdowns at the theme's control height, whatever the style sheet's
// padding would give.
QComboBox* dropdown(const QStringList& items, QWidget* parent) {
    auto* box = new QComboBox(parent);
    box->addItems(items);
    box->setFixedHeight(theme::CONTROL_HEIGHT);
    return box;
}

// A push button of a fixed height, used for toolbar, folder and create buttons alike.
QPushButton* button(const QString& text, int height, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setFixedHeight(height);
    return b;
}

// A labelled dropdown, for the form's grid.
void add_choice(QGridLayout* grid, int row, int column, const QString& title,
                const QStringList& items, QWidget* parent) {
    // The cell layout has no parent of its own: addLayout hands it to the grid. The label and
    // dropdown are parented to `parent` directly.
    auto* cell = new QVBoxLayout;
    cell->setSpacing(theme::SECTION_LABEL_GAP);
    cell->addWidget(section_label(title, parent));
    cell->addWidget(dropdown(items, parent));
    grid->addLayout(cell, row, column);
}

// A labelled row of toggle buttons, the first one checked.
void add_toggles(QGridLayout* grid, int row, int column, const QString& title,
                 const QStringList& options, QWidget* parent) {
    // Same stacking as add_choice, with a horizontal row of checkable buttons in place of the
    // dropdown.
    auto* cell = new QVBoxLayout;
    cell->setSpacing(theme::SECTION_LABEL_GAP);
    cell->addWidget(section_label(title, parent));
    auto* buttons = new QHBoxLayout;
    for (const QString& option : options) {
        QPushButton* b = button(option, theme::VARIATIONS_BUTTON_HEIGHT, parent);
        b->setCheckable(true);
        // Checks every option whose text equals the first one, so only the first is checked when
        // the texts differ.
        b->setChecked(option == options.front());
        buttons->addWidget(b);
    }
    cell->addLayout(buttons);
    grid->addLayout(cell, row, column);
}

// The object name "panel" gives the frame the QFrame#panel rule: surface colour, subtle border and
// the XL corner radius.
QWidget* prompt_panel(QWidget* parent) {
    auto* panel = new QFrame(parent);
    panel->setObjectName(QStringLiteral("panel"));
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(theme::PANEL_PADDING, theme::PANEL_PADDING, theme::PANEL_PADDING,
                               theme::PANEL_PADDING);
    layout->setSpacing(theme::PROMPT_HEADER_EDITOR_GAP);
    auto* toolbar = new QHBoxLayout;
    toolbar->setSpacing(theme::PROMPT_HEADER_TITLE_GAP);
    toolbar->addWidget(section_label(QStringLiteral("Prompts"), panel));
    auto* counter = new QLabel(QStringLiteral("0 prompts"), panel);
    counter->setObjectName(QStringLiteral("counter"));
    toolbar->addWidget(counter);
    // The stretch pushes the two toolbar buttons to the right edge, away from the title and
    // counter.
    toolbar->addStretch(1);
    toolbar->addWidget(button(QStringLiteral("Import .txt"), theme::PROMPT_TOOLBAR_HEIGHT, panel));
    toolbar->addWidget(button(QStringLiteral("Clear All"), theme::PROMPT_TOOLBAR_HEIGHT, panel));
    layout->addLayout(toolbar);
    auto* editor = new QPlainTextEdit(panel);
    editor->setPlaceholderText(QStringLiteral("One prompt per paragraph, blank line between."));
    // Stretch factor 1 gives the editor all of the panel's spare height, leaving the toolbar and
    // caption at their natural heights.
    layout->addWidget(editor, 1);
    auto* caption = new QLabel(QStringLiteral("Separate prompts with an empty line."), panel);
    caption->setObjectName(QStringLiteral("caption"));
    layout->addWidget(caption);
    return panel;
}

// A grid of two columns and thirteen rows. Rows 2 and 4 to 12 span both columns; rows 0, 1 and 3
// hold side-by-side pairs.
QWidget* settings_panel(QWidget* parent) {
    auto* panel = new QFrame(parent);
    panel->setObjectName(QStringLiteral("panel"));
    auto* grid = new QGridLayout(panel);
    grid->setContentsMargins(theme::PANEL_PADDING, theme::PANEL_PADDING, theme::PANEL_PADDING,
                             theme::PANEL_PADDING);
    grid->setHorizontalSpacing(theme::PAIR_COLUMN_GAP);
    grid->setVerticalSpacing(theme::SETTINGS_ROW_GAP);

    add_choice(grid, 0, 0, QStringLiteral("AI Provider"),
               {QStringLiteral("Provider one"), QStringLiteral("Provider two")}, panel);
    add_choice(grid, 0, 1, QStringLiteral("AI Model"),
               {QStringLiteral("Image model, fast"), QStringLiteral("Image model, large")}, panel);
    add_choice(grid, 1, 0, QStringLiteral("Style"),
               {QStringLiteral("None"), QStringLiteral("Photographic"), QStringLiteral("Anime")},
               panel);
    add_choice(grid, 1, 1, QStringLiteral("Quality"),
               {QStringLiteral("Standard"), QStringLiteral("High")}, panel);

    auto* name_cell = new QVBoxLayout;
    name_cell->setSpacing(theme::SECTION_LABEL_GAP);
    name_cell->addWidget(section_label(QStringLiteral("Project Name"), panel));
    auto* name = new QLineEdit(QStringLiteral("Summer collection"), panel);
    name->setFixedHeight(theme::PROJECT_NAME_HEIGHT);
    name_cell->addWidget(name);
    // Row 2, column 0, spanning one row and two columns.
    grid->addLayout(name_cell, 2, 0, 1, 2);

    add_toggles(grid, 3, 0, QStringLiteral("Aspect Ratio"),
                {QStringLiteral("1:1"), QStringLiteral("16:9"), QStringLiteral("9:16")}, panel);
    add_toggles(
        grid, 3, 1, QStringLiteral("Variations"),
        {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")},
        panel);

    grid->addWidget(section_label(QStringLiteral("Output Folder"), panel), 4, 0, 1, 2);
    auto* folder_row = new QHBoxLayout;
    folder_row->setSpacing(theme::FOLDER_BUTTON_GAP);
    auto* folder = new QLineEdit(QStringLiteral("/home/user/Pictures/Packs"), panel);
    folder->setFixedHeight(theme::CONTROL_HEIGHT);
    folder_row->addWidget(folder, 1);
    folder_row->addWidget(button(QStringLiteral("Browse..."), theme::CONTROL_HEIGHT, panel));
    folder_row->addWidget(button(QStringLiteral("Open Folder"), theme::CONTROL_HEIGHT, panel));
    grid->addLayout(folder_row, 5, 0, 1, 2);

    grid->addWidget(section_label(QStringLiteral("API Key"), panel), 6, 0, 1, 2);
    auto* key_row = new QHBoxLayout;
    key_row->setSpacing(theme::FOLDER_BUTTON_GAP);
    // The password echo mode makes the line edit draw bullets, so the key text itself is never
    // painted.
    auto* key = new QLineEdit(QStringLiteral("0123456789abcdef"), panel);
    key->setEchoMode(QLineEdit::Password);
    key->setFixedHeight(theme::CONTROL_HEIGHT);
    key_row->addWidget(key, 1);
    key_row->addWidget(button(QStringLiteral("Save API Key"), theme::CONTROL_HEIGHT, panel));
    grid->addLayout(key_row, 7, 0, 1, 2);
    auto* key_state = new QLabel(QStringLiteral("Key saved"), panel);
    // Reuses the "caption" object name so that this label takes the caption font rule.
    key_state->setObjectName(QStringLiteral("caption"));
    grid->addWidget(key_state, 8, 0, 1, 2);

    // Row 9 holds nothing and takes all spare height, which pins the create button, progress bar
    // and status line to the panel's bottom.
    grid->setRowStretch(9, 1);
    auto* create = button(QStringLiteral("Create Image Pack"), theme::CREATE_BUTTON_HEIGHT, panel);
    create->setObjectName(QStringLiteral("create"));
    // Disabled, so the button is painted by the QPushButton#create:disabled rule.
    create->setEnabled(false);
    grid->addWidget(create, 10, 0, 1, 2);
    auto* progress = new QProgressBar(panel);
    progress->setTextVisible(false);
    // A value above zero makes the bar draw its chunk, so the rounded fill is painted as well as
    // the track.
    progress->setValue(35);
    progress->setFixedHeight(theme::PROGRESS_BAR_HEIGHT);
    grid->addWidget(progress, 11, 0, 1, 2);
    auto* status = new QLabel(QStringLiteral("Ready"), panel);
    status->setObjectName(QStringLiteral("status"));
    status->setFixedHeight(theme::STATUS_LINE_HEIGHT);
    grid->addWidget(status, 12, 0, 1, 2);
    return panel;
}

}  // namespace

// Builds the form, shows it and leaves when FirstPaintExit quits the event loop.
int main(int argc, char** argv) {
    // Kept on the heap and never deleted, because the program ends through std::_Exit with no
    // teardown.
    auto* app = new QApplication(argc, argv);
    // The same family as the real window, with the same stand-in where it is not installed.
    QFont::insertSubstitution(QString::fromLatin1(theme::FONT_FAMILY), QStringLiteral("Inter"));
    // Installed on the application before any window exists, so the first Expose of the window
    // reaches the filter.
    FirstPaintExit hook;
    app->installEventFilter(&hook);

    // A top-level widget with no parent. Its object name "form" selects the QWidget#form
    // background rule.
    auto* window = new QWidget;
    window->setObjectName(QStringLiteral("form"));
    window->setWindowTitle(QStringLiteral("Form window"));
    auto* outer = new QVBoxLayout(window);
    outer->setContentsMargins(theme::PADDING_X, theme::PADDING_Y, theme::PADDING_X,
                              theme::PADDING_Y);
    outer->setSpacing(theme::HEADER_BOTTOM_GAP);
    auto* title = new QLabel(QString::fromLatin1(theme::WINDOW_TITLE), window);
    title->setObjectName(QStringLiteral("title"));
    outer->addWidget(title);
    auto* subtitle = new QLabel(QString::fromLatin1(theme::WINDOW_SUBTITLE), window);
    subtitle->setObjectName(QStringLiteral("subtitle"));
    outer->addWidget(subtitle);
    auto* body = new QHBoxLayout;
    body->setSpacing(theme::COLUMN_GAP);
    // The two weights split the body's width between the prompt and settings columns in
    // proportion.
    body->addWidget(prompt_panel(window), theme::PROMPT_COLUMN_WEIGHT);
    body->addWidget(settings_panel(window), theme::SETTINGS_COLUMN_WEIGHT);
    outer->addLayout(body, 1);

    // Applied once, after every child exists, so the whole tree is polished by a single cascade
    // from the window.
    window->setStyleSheet(form_style_sheet());
    // A fixed size, unlike the bare and text windows, so that the form is laid out and painted at
    // that size.
    window->resize(1400, 860);
    window->show();
    // Returns the code passed to QCoreApplication::exit by the hook, which is 0 after the first
    // paint.
    const int rc = QApplication::exec();
    // std::_Exit skips destructors and atexit handlers, so buffered output is flushed by hand
    // first. Without this, lines still in the buffer would be lost.
    std::fflush(nullptr);
    std::_Exit(rc);
}
