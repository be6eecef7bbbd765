/*
 * Builds the reference-images dialog and keeps its list of entries in step with a strip of
 * thumbnail tiles. Each change to the list, and the start of a check in _on_add, ends in
 * _show_references, which rebuilds the whole strip and sets which buttons are enabled. A file is
 * added in two steps: _on_add sets _checking and hands the path to the check callback, and only
 * add_checked or refuse clears it again.
 */
#include "ui/components/reference_images_dialog.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/style_sheets.h"
#include "ui/theme.h"

namespace orvanta::ui {

namespace {

// Pixel sizes of the dialog's fixed width, its margins and spacing, the square tiles, the gap
// between them and each tile's remove button.
constexpr int DIALOG_WIDTH = 560;
constexpr int SIDE_GAP = 24;
constexpr int TOP_GAP = 22;
constexpr int GAP = 12;
constexpr int BOTTOM_GAP = 20;
constexpr int TILE = 56;
constexpr int TILE_GAP = 8;
constexpr int REMOVE_SIZE = 18;

// The name goes both to setObjectName and to button_style; the button is at least 32 px high.
QPushButton* dialog_button(QWidget* parent, const QString& text, const QString& name) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setFont(make_font(theme::FONT_BODY));
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(
        button_style(name, {theme::BG_ELEVATED, theme::HOVER_ELEVATED, theme::TEXT_PRIMARY,
                            theme::BORDER, 1, 6, theme::TEXT_MUTED}));
    button->setMinimumHeight(32);
    return button;
}

// Plain-text format, so a message or file path that holds markup characters is never rendered as
// rich text.
QLabel* caption(QWidget* parent, const QString& text, const QString& name, const char* color) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setFont(make_font(theme::FONT_CAPTION));
    label->setStyleSheet(label_style(color));
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    return label;
}

}  // namespace

ReferenceImagesDialog::ReferenceImagesDialog(QWidget* owner, std::vector<ReferenceEntry> references,
                                             bool anchor,
                                             std::shared_ptr<platform::FileDialogs> files,
                                             CheckFile check)
    : QDialog(owner),
      _files(std::move(files)),
      _check(std::move(check)),
      _references(std::move(references)) {
    setObjectName(QStringLiteral("reference_images_dialog"));
    setWindowTitle(QStringLiteral("Reference images"));
    setAccessibleName(windowTitle());
    setStyleSheet(frame_style(objectName(), {theme::BG_SURFACE}));
    setWindowModality(Qt::WindowModal);
    setFixedWidth(DIALOG_WIDTH);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(SIDE_GAP, TOP_GAP, SIDE_GAP, BOTTOM_GAP);
    layout->setSpacing(GAP);
    layout->addWidget(caption(this,
                              QStringLiteral("Sent with every prompt of the pack, so that its "
                                             "images share one look: up to 8 PNG, JPEG or WebP "
                                             "images of at most 20 MB each."),
                              QStringLiteral("reference_images_intro"), theme::TEXT_SECONDARY));

    // The strip and Add… share one row; the trailing stretch keeps both at the left as tiles come
    // and go.
    auto* row = new QHBoxLayout;
    row->setSpacing(TILE_GAP);
    _strip = new QWidget(this);
    _strip->setObjectName(QStringLiteral("reference_images_strip"));
    _strip_layout = new QHBoxLayout(_strip);
    _strip_layout->setContentsMargins(0, 0, 0, 0);
    _strip_layout->setSpacing(TILE_GAP);
    row->addWidget(_strip);
    add_button = dialog_button(this, QStringLiteral("Add…"), QStringLiteral("reference_add"));
    add_button->setAccessibleName(QStringLiteral("Add a reference image"));
    row->addWidget(add_button, 0, Qt::AlignVCenter);
    row->addStretch(1);
    layout->addLayout(row);

    anchor_first =
        new QCheckBox(QStringLiteral("Use the first image as the reference for the rest"), this);
    anchor_first->setObjectName(QStringLiteral("reference_anchor_first"));
    anchor_first->setFont(make_font(theme::FONT_BODY));
    anchor_first->setStyleSheet(
        QStringLiteral("QCheckBox { color: %1; }").arg(theme::TEXT_PRIMARY));
    anchor_first->setToolTip(
        QStringLiteral("The pack's first image is made first; every other image is then drawn "
                       "after it (and after the images above)."));
    anchor_first->setChecked(anchor);
    layout->addWidget(anchor_first);

    note = caption(this, QString(), QStringLiteral("reference_images_note"),
                   theme::STATUS_DOT_WAITING);
    // Room for two lines even when empty, so showing or clearing a message of up to two lines
    // leaves the dialog's height as it is.
    note->setMinimumHeight(2 * note->fontMetrics().lineSpacing());
    layout->addWidget(note);

    auto* buttons = new QHBoxLayout;
    cancel_button =
        dialog_button(this, QStringLiteral("Cancel"), QStringLiteral("reference_cancel"));
    ok_button = dialog_button(this, QStringLiteral("OK"), QStringLiteral("reference_ok"));
    ok_button->setDefault(true);
    buttons->addWidget(cancel_button);
    buttons->addStretch(1);
    buttons->addWidget(ok_button);
    layout->addLayout(buttons);

    connect(add_button, &QPushButton::clicked, this, &ReferenceImagesDialog::_on_add);
    connect(cancel_button, &QPushButton::clicked, this, &QDialog::reject);
    // The list and the checkbox go out before accept() closes the dialog; Cancel goes straight to
    // reject and emits nothing.
    connect(ok_button, &QPushButton::clicked, this, [this] {
        Q_EMIT chosen(_references, anchor_first->isChecked());
        accept();
    });
    _show_references();
}

// Clears _checking whatever happens, then appends the entry only while the list is under
// MAX_REFERENCE_IMAGES, clearing the "Reading …" note.
void ReferenceImagesDialog::add_checked(ReferenceEntry entry) {
    _checking = false;
    if (_references.size() < MAX_REFERENCE_IMAGES) {
        _references.push_back(std::move(entry));
        note->clear();
    }
    _show_references();
}

// Clears _checking and puts the reason in place of the "Reading …" note, leaving the list as it
// was.
void ReferenceImagesDialog::refuse(const QString& message) {
    _checking = false;
    note->setText(message);
    _show_references();
}

void ReferenceImagesDialog::_on_add() {
    // The same rule that disables Add… in _show_references.
    if (_checking || _references.size() >= MAX_REFERENCE_IMAGES) {
        return;
    }
    // Each extension is listed in both cases, so a case-sensitive match still offers upper-case
    // names.
    const QString path = _files->choose_open_file(
        this, QStringLiteral("Add a reference image"),
        QStringLiteral("Images (*.png *.jpg *.jpeg *.webp *.PNG *.JPG *.JPEG *.WEBP)"));
    if (path.isEmpty()) {
        return;
    }
    // Set, and the strip rebuilt, before the callback runs, so Add… and OK are disabled during the
    // check; a callback that answers at once re-enables them through add_checked or refuse.
    _checking = true;
    note->setText(QStringLiteral("Reading ") + path + QStringLiteral("…"));
    _show_references();
    if (_check) {
        _check(path);
    }
}

// An index past the end is ignored. Indexes stay right because each removal rebuilds every tile:
// removing entry 0 of 3 leaves buttons bound to 0 and 1.
void ReferenceImagesDialog::_remove(std::size_t index) {
    if (index < _references.size()) {
        _references.erase(_references.begin() + static_cast<std::ptrdiff_t>(index));
        note->clear();
        _show_references();
    }
}

void ReferenceImagesDialog::_show_references() {
    remove_buttons.clear();
    while (QLayoutItem* item = _strip_layout->takeAt(0)) {
        // Later: this may run from a click on one of the buttons it removes.
        item->widget()->deleteLater();
        delete item;
    }
    for (std::size_t i = 0; i < _references.size(); ++i) {
        const ReferenceEntry& entry = _references[i];
        const QString name = QString::fromStdString(entry.image.source.filename().string());
        // The picture, and a small "×" at its top right corner that removes it.
        auto* tile = new QLabel(_strip);
        // Numbered from 1: entry 0 gives reference_tile_1 and reference_remove_1.
        tile->setObjectName(QStringLiteral("reference_tile_%1").arg(i + 1));
        tile->setFixedSize(TILE, TILE);
        tile->setAlignment(Qt::AlignCenter);
        tile->setToolTip(name);
        tile->setAccessibleName(QStringLiteral("Reference ") + name);
        tile->setStyleSheet(
            frame_style(tile->objectName(), {theme::BG_ELEVATED, 6, 1, theme::BORDER}));
        // Without a thumbnail the tile shows its number; otherwise the picture is scaled to fit 50
        // × 50 (TILE - 6), aspect ratio kept, inside the 56 px tile.
        if (entry.thumbnail.isNull()) {
            tile->setText(QString::number(i + 1));
        } else {
            tile->setPixmap(
                QPixmap::fromImage(entry.thumbnail)
                    .scaled(TILE - 6, TILE - 6, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        }
        auto* remove = new QPushButton(QStringLiteral("×"), tile);
        remove->setObjectName(QStringLiteral("reference_remove_%1").arg(i + 1));
        // Placed by hand on the tile, outside any layout: x = 56 - 18 - 2 = 36, y = 2, an 18 px
        // square 2 px in from the top-right corner; the radius of 9, half its side, makes it
        // round.
        remove->setGeometry(TILE - REMOVE_SIZE - 2, 2, REMOVE_SIZE, REMOVE_SIZE);
        remove->setFont(make_font(theme::FONT_CAPTION));
        remove->setCursor(Qt::PointingHandCursor);
        remove->setToolTip(QStringLiteral("Remove ") + name);
        remove->setAccessibleName(QStringLiteral("Remove reference ") + name);
        remove->setStyleSheet(button_style(
            remove->objectName(), {theme::BG_DARK, theme::HOVER_ELEVATED, theme::TEXT_PRIMARY,
                                   theme::BORDER, 1, REMOVE_SIZE / 2}));
        connect(remove, &QPushButton::clicked, this, [this, i] { _remove(i); });
        remove_buttons.push_back(remove);
        _strip_layout->addWidget(tile);
    }
    // An empty list hides the strip, so Add… starts the row.
    _strip->setVisible(!_references.empty());
    add_button->setEnabled(!_checking && _references.size() < MAX_REFERENCE_IMAGES);
    ok_button->setEnabled(!_checking);
}

}  // namespace orvanta::ui
