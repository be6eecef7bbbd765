/*
 * Builds the output-folder row: a read-only path view, then Browse, Open Folder and two buttons
 * that stay hidden until asked for. The chosen folder lives in _folder_path and reaches the owner
 * through _on_change. The most recent pack's path is kept apart in _latest_pack_path, and it alone
 * decides whether Open Folder is enabled. Choosing and opening folders go through the platform
 * objects held in _dialogs and _opener. Retry and Preview only forward clicks to callbacks the
 * owner sets after construction.
 */
#include "ui/components/folder_picker.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "platform/dialogs.h"
#include "platform/folder_opener.h"
#include "ui/branding.h"
#include "ui/components/section_frame.h"
#include "ui/style_sheets.h"
#include "ui/theme.h"

namespace orvanta::ui {

namespace {

// Width shared by every button; the retry button later turns it into a minimum so its count fits.
constexpr int FOLDER_BUTTON_WIDTH = 120;
constexpr int PATH_PAD_X = 12;
constexpr int PATH_PAD_Y = 8;

// The same look for every button except its text color, which fills two of the slots given here.
ButtonLook secondary_button_look(const char* text_color) {
    return {theme::BG_ELEVATED,
            theme::HOVER_ELEVATED,
            text_color,
            theme::BORDER,
            1,
            theme::CORNER_RADIUS_BUTTON,
            text_color};
}

// Sets size, font and cursor but no style sheet; each caller styles its button, some only later
// once their state is known.
QPushButton* secondary_button(QWidget* parent, const QString& text, const QString& name) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setAccessibleName(text);
    button->setFont(make_font(theme::FONT_BODY));
    button->setFixedSize(FOLDER_BUTTON_WIDTH, theme::CONTROL_HEIGHT);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

}  // namespace

FolderPickerSection::FolderPickerSection(QWidget* parent, ChangeCallback on_change,
                                         std::shared_ptr<platform::FileDialogs> dialogs,
                                         std::shared_ptr<platform::FolderOpener> opener)
    : QFrame(parent),
      _on_change(std::move(on_change)),
      _dialogs(dialogs ? std::move(dialogs) : std::make_shared<platform::NativeFileDialogs>()),
      _opener(opener ? std::move(opener) : std::make_shared<platform::DesktopFolderOpener>()) {
    setObjectName(QStringLiteral("folder_picker"));
    setStyleSheet(frame_style(objectName(), {}));

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(0);
    grid->setVerticalSpacing(0);
    // Column 0 takes all the width; the label and the button row align left inside it.
    grid->setColumnStretch(0, 1);

    label = new QLabel(QStringLiteral("Output Folder"), this);
    label->setObjectName(QStringLiteral("output_folder_label"));
    label->setFont(make_font(theme::FONT_SECTION));
    label->setStyleSheet(label_style(theme::TEXT_PRIMARY));
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    grid->addWidget(label, 0, 0, Qt::AlignLeft);
    grid->setRowMinimumHeight(1, 0);

    path_frame = new QFrame(this);
    path_frame->setObjectName(QStringLiteral("output_folder_frame"));
    path_frame->setStyleSheet(
        frame_style(path_frame->objectName(),
                    {theme::BG_INPUT, theme::CORNER_RADIUS_BUTTON, 1, theme::BORDER}));
    path_frame->setFixedHeight(theme::CONTROL_HEIGHT);
    // With paddings of 12 and 8, the margins below come to 11 and 7.
    auto* frame_layout = new QGridLayout(path_frame);
    // The frame's 1 px border already lies inside its contents margins; the paddings count
    // from the frame's outer edge.
    frame_layout->setContentsMargins(PATH_PAD_X - 1, PATH_PAD_Y - 1, PATH_PAD_X - 1,
                                     PATH_PAD_Y - 1);
    frame_layout->setColumnStretch(0, 1);

    path_entry = new QLineEdit(path_frame);
    path_entry->setObjectName(QStringLiteral("output_folder_path"));
    path_entry->setAccessibleName(label->text());
    // Read-only, so the path changes only through set_folder, whether from Browse or from the
    // owner.
    path_entry->setReadOnly(true);
    path_entry->setFrame(false);
    path_entry->setFont(make_font(theme::FONT_BODY));
    path_entry->setStyleSheet(
        flat_line_edit_style(path_entry->objectName(), theme::BG_INPUT, theme::TEXT_SECONDARY));
    // Placeholder text until the first set_folder; it is ordinary text, so get_folder stays empty
    // meanwhile.
    path_entry->setText(QStringLiteral("No folder selected"));
    label->setBuddy(path_entry);
    frame_layout->addWidget(path_entry, 0, 0);

    // Grid rows: 0 label, 1 gap, 2 path frame, 3 gap, 4 buttons.
    grid->addItem(new_label_gap(), 1, 0);
    grid->addWidget(path_frame, 2, 0);
    grid->addItem(new_label_gap(), 3, 0);

    button_row = new QFrame(this);
    button_row->setObjectName(QStringLiteral("output_folder_buttons"));
    button_row->setStyleSheet(frame_style(button_row->objectName(), {}));
    auto* row_layout = new QHBoxLayout(button_row);
    row_layout->setContentsMargins(0, 0, 0, 0);
    row_layout->setSpacing(theme::FOLDER_BUTTON_GAP);
    grid->addWidget(button_row, 4, 0, Qt::AlignLeft);

    browse_button =
        secondary_button(button_row, QStringLiteral("Browse..."), QStringLiteral("browse_button"));
    browse_button->setStyleSheet(
        button_style(browse_button->objectName(), secondary_button_look(theme::TEXT_PRIMARY)));
    row_layout->addWidget(browse_button);

    // Left unstyled here: _update_open_button, run at the end of the constructor, gives it its
    // enabled state and look.
    open_button = secondary_button(button_row, QStringLiteral("Open Folder"),
                                   QStringLiteral("open_folder_button"));
    row_layout->addWidget(open_button);

    retry_button = secondary_button(button_row, QStringLiteral("Retry failed"),
                                    QStringLiteral("retry_failed_button"));
    // Its count may be long ("Retry failed (120)"); the other two keep their width.
    retry_button->setMinimumWidth(FOLDER_BUTTON_WIDTH);
    // Unlike the other buttons it can grow from 120 upward to fit its text.
    retry_button->setMaximumWidth(QWIDGETSIZE_MAX);
    retry_button->setStyleSheet(
        button_style(retry_button->objectName(), secondary_button_look(theme::TEXT_PRIMARY)));
    retry_button->hide();
    row_layout->addWidget(retry_button);

    preview_button =
        secondary_button(button_row, QStringLiteral("Preview"), QStringLiteral("preview_button"));
    preview_button->setAccessibleDescription(
        QStringLiteral("Shows the images of the latest pack in a window of their own"));
    preview_button->hide();
    row_layout->addWidget(preview_button);
    // First styling of the hidden Preview button, which also disables it; _preview_styled is still
    // false, so the early return in set_preview_available cannot skip this call.
    set_preview_available(false);

    connect(browse_button, &QPushButton::clicked, this, [this] { _browse(); });
    connect(open_button, &QPushButton::clicked, this, [this] { _open_folder(); });
    // The callbacks are set after construction and may still be empty on a click; an empty one
    // makes the click do nothing.
    connect(retry_button, &QPushButton::clicked, this, [this] {
        if (_on_retry) {
            _on_retry();
        }
    });
    connect(preview_button, &QPushButton::clicked, this, [this] {
        if (_on_preview) {
            _on_preview();
        }
    });

    _update_open_button();
}

// With notify false the view updates without calling _on_change, for when the owner sets the
// folder itself. The path is shown as given, with no check that it exists.
void FolderPickerSection::set_folder(const QString& path, bool notify) {
    _folder_path = path;
    path_entry->setText(path);
    // Deferred to the event loop so the new text is laid out before scrolling; a long path then
    // shows its end, the folder's own name, rather than its start.
    QTimer::singleShot(0, this, [this] { _scroll_path_to_end(); });
    // Rechecks the latest pack's folder as well, although set_folder does not change that path.
    _update_open_button();
    if (notify && _on_change) {
        _on_change(path);
    }
}

void FolderPickerSection::set_latest_pack(const QString& path) {
    _latest_pack_path = path;
    _update_open_button();
}

// Zero or a negative count hides the button. For example, 3 gives "Retry failed (3)", used as both
// the text and the accessible name.
void FolderPickerSection::offer_retry(int failed) {
    if (failed <= 0) {
        retry_button->hide();
        return;
    }
    const QString text = QStringLiteral("Retry failed (%1)").arg(failed);
    retry_button->setText(text);
    retry_button->setAccessibleName(text);
    retry_button->setAccessibleDescription(
        QStringLiteral("Requests the images of the latest pack that failed, into the same pack"));
    retry_button->show();
}

void FolderPickerSection::show_preview_button(bool shown) {
    preview_button->setVisible(shown);
}

// Comparing with isEnabled makes repeated calls with the same value cost nothing; the first call
// always styles.
void FolderPickerSection::set_preview_available(bool available) {
    // Called as images arrive; a style sheet is set only when the look changes.
    if (_preview_styled && preview_button->isEnabled() == available) {
        return;
    }
    _preview_styled = true;
    preview_button->setEnabled(available);
    preview_button->setStyleSheet(
        button_style(preview_button->objectName(),
                     secondary_button_look(available ? theme::TEXT_PRIMARY : theme::TEXT_MUTED)));
}

// The dialog is parented on the top-level window.
void FolderPickerSection::_browse() {
    QWidget* owner = window();
    apply_window_icon(owner);
    const QString chosen = _dialogs->choose_folder(owner, QStringLiteral("Select Output Folder"));
    // An empty result, such as from a cancelled dialog, leaves the folder unchanged and the
    // callback uncalled.
    if (!chosen.isEmpty()) {
        set_folder(chosen, true);
    }
}

void FolderPickerSection::_scroll_path_to_end() {
    // Let pending layout settle first, so the view scrolls within its final width.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // false moves the cursor to the end without selecting the text.
    path_entry->end(false);
}

void FolderPickerSection::_update_open_button() {
    // Enabled only when a latest pack is known and its folder still exists; the output folder
    // plays no part. Enabled text uses the secondary color and disabled text the muted one.
    const bool can_open =
        !_latest_pack_path.isEmpty() && _opener->is_existing_folder(_latest_pack_path);
    open_button->setEnabled(can_open);
    open_button->setStyleSheet(
        button_style(open_button->objectName(),
                     secondary_button_look(can_open ? theme::TEXT_SECONDARY : theme::TEXT_MUTED)));
}

void FolderPickerSection::_open_folder() {
    // Checked again at click time, because the folder may have been removed after the button was
    // last updated.
    if (_latest_pack_path.isEmpty() || !_opener->is_existing_folder(_latest_pack_path)) {
        return;
    }
    _opener->open_folder(_latest_pack_path);
}

}  // namespace orvanta::ui
