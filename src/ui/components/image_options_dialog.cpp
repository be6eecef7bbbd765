/*
 * Builds the window-modal image options dialog: dropdowns for background, format and quality, a
 * wrapping note, a dropdown for the number of parallel requests, and a Cancel/OK row. Each
 * dropdown entry shows a menu text and carries the service's word as its data, so a choice is read
 * back from the current entry's data. Every change to the three output dropdowns reruns _check,
 * which asks image_output_fault about the current combination, then enables or disables OK and
 * fills the note. Accepting emits chosen with the values the boxes hold at that moment; rejecting
 * emits nothing.
 */
#include "ui/components/image_options_dialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/settings/settings.h"
#include "ui/branding.h"
#include "ui/components/dropdown_box.h"
#include "ui/components/message_dialogs.h"
#include "ui/image_output_choice.h"
#include "ui/style_sheets.h"
#include "ui/theme.h"

namespace orvanta::ui {

namespace {

constexpr int DIALOG_WIDTH = 420;
constexpr int SIDE_GAP = 24;
constexpr int TOP_GAP = 22;
constexpr int ROW_GAP = 10;
constexpr int LABEL_GAP = 16;
constexpr int NOTE_GAP = 12;
constexpr int BUTTON_GAP = 22;
constexpr int BOTTOM_GAP = 20;

// One dropdown entry: `value` is stored as the item's data and is what value_of returns, while
// `text` is what the menu shows.
struct Option {
    const char* value;
    const char* text;
};

// The services' words for each choice, as the menus show them.
constexpr Option BACKGROUNDS[] = {
    {"auto", "Auto"}, {"transparent", "Transparent"}, {"opaque", "Opaque"}};
constexpr Option FORMATS[] = {{"png", "PNG"}, {"webp", "WebP"}, {"jpeg", "JPEG"}};
constexpr Option QUALITIES[] = {
    {"auto", "Auto"}, {"low", "Low"}, {"medium", "Medium"}, {"high", "High"}};

// Fills a new dropdown in table order and selects the entry whose data equals `selected`. findData
// gives -1 for a saved value missing from the table, so std::max falls back to the first entry; a
// saved format "gif", for example, shows as PNG.
template <std::size_t N>
QComboBox* option_box(QWidget* parent, const QString& name, const Option (&options)[N],
                      const std::string& selected) {
    QComboBox* box = new_dropdown_box(parent, name);
    for (const Option& option : options) {
        box->addItem(QString::fromLatin1(option.text), QString::fromLatin1(option.value));
    }
    box->setCurrentIndex(std::max(0, box->findData(QString::fromStdString(selected))));
    return box;
}

// Reads the current entry's data, not its text, so "WebP" comes back as "webp". A box with no
// current entry gives an invalid variant and therefore an empty string.
std::string value_of(const QComboBox* box) {
    return box->currentData().toString().toStdString();
}

// A row of the form: the label left, the dropdown right; the label names the dropdown for a
// screen reader, which otherwise announces only the entry it shows.
void add_row(QGridLayout* grid, int row, const QString& title, QComboBox* box) {
    // The label shares the dropdown's parent and takes its object name plus "_label", so each
    // row's label can be found by name.
    auto* label = new QLabel(title, box->parentWidget());
    label->setObjectName(box->objectName() + QStringLiteral("_label"));
    label->setFont(make_font(theme::FONT_BODY));
    label->setStyleSheet(label_style(theme::TEXT_PRIMARY));
    label->setBuddy(box);
    box->setAccessibleName(title);
    box->setAccessibleDescription(title);
    grid->addWidget(label, row, 0);
    grid->addWidget(box, row, 1);
}

}  // namespace

ImageOptionsDialog::ImageOptionsDialog(QWidget* owner, const ImageOutputOptions& output,
                                       int requests_now, bool takes_options)
    : QDialog(owner), _takes_options(takes_options) {
    setObjectName(QStringLiteral("image_options_dialog"));
    setWindowTitle(QString::fromLatin1(IMAGE_OPTIONS_TEXT));
    setAccessibleName(windowTitle());
    setStyleSheet(frame_style(objectName(), {theme::BG_SURFACE}));
    setWindowModality(Qt::WindowModal);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(SIDE_GAP, TOP_GAP, SIDE_GAP, BOTTOM_GAP);
    layout->setSpacing(0);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(LABEL_GAP);
    grid->setVerticalSpacing(ROW_GAP);
    grid->setColumnStretch(1, 1);
    background =
        option_box(this, QStringLiteral("image_background"), BACKGROUNDS, output.background);
    format = option_box(this, QStringLiteral("image_format"), FORMATS, output.format);
    quality = option_box(this, QStringLiteral("image_quality"), QUALITIES, output.quality);
    add_row(grid, 0, QStringLiteral("Background"), background);
    add_row(grid, 1, QStringLiteral("Format"), format);
    add_row(grid, 2, QStringLiteral("Quality"), quality);
    layout->addLayout(grid);

    note = new QLabel(this);
    note->setObjectName(QStringLiteral("image_options_note"));
    note->setFont(make_font(theme::FONT_CAPTION));
    note->setWordWrap(true);
    note->setTextFormat(Qt::PlainText);
    note->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Room for two lines whether or not there is anything to say, so the dialog keeps its size
    // as the choices change.
    note->setMinimumHeight(2 * note->fontMetrics().lineSpacing());
    layout->addSpacing(NOTE_GAP);
    layout->addWidget(note);
    layout->addSpacing(NOTE_GAP);

    auto* requests_grid = new QGridLayout;
    requests_grid->setHorizontalSpacing(LABEL_GAP);
    requests_grid->setColumnStretch(1, 1);
    requests = new_dropdown_box(this, QStringLiteral("parallel_requests"));
    // Offers every count from 1 to MAX_SAVED_PARALLEL_REQUESTS, with the count itself as the data.
    // A requests_now outside that range selects 1 through the same max(0, -1) fallback used by
    // option_box.
    for (int count = 1; count <= MAX_SAVED_PARALLEL_REQUESTS; ++count) {
        requests->addItem(QString::number(count), count);
    }
    requests->setCurrentIndex(std::max(0, requests->findData(requests_now)));
    add_row(requests_grid, 0, QStringLiteral("Requests at a time"), requests);
    layout->addLayout(requests_grid);
    layout->addSpacing(BUTTON_GAP);

    auto* row = new QHBoxLayout;
    row->setSpacing(0);
    cancel_button = dialog_button(this, QStringLiteral("Cancel"),
                                  QStringLiteral("image_options_cancel"), theme::TEXT_PRIMARY);
    ok_button = dialog_button(this, QStringLiteral("OK"), QStringLiteral("image_options_ok"),
                              theme::TEXT_PRIMARY, theme::TEXT_MUTED);
    ok_button->setDefault(true);
    row->addWidget(cancel_button);
    row->addStretch(1);
    row->addWidget(ok_button);
    layout->addLayout(row);

    // Left as the user sees them, but out of reach: the model would not be sent them.
    for (QComboBox* box : {background, format, quality}) {
        box->setEnabled(takes_options);
        if (!takes_options) {
            box->setToolTip(QString::fromLatin1(CHAT_TAKES_NO_OPTIONS_TEXT));
        }
    }
    // Connected only after each box has its starting entry, so building them ran no _check. The
    // explicit call below makes the first check once ok_button and note, which _check uses, exist.
    for (QComboBox* box : {background, format, quality}) {
        connect(box, &QComboBox::currentIndexChanged, this, [this] { _check(); });
    }
    connect(cancel_button, &QPushButton::clicked, this, &QDialog::reject);
    connect(ok_button, &QPushButton::clicked, this, &QDialog::accept);
    // Emitting from accepted rather than from the OK click means any call to accept reports the
    // choices, while Cancel, Escape and closing go through reject and report nothing.
    connect(this, &QDialog::accepted, this,
            [this] { Q_EMIT chosen(chosen_output(), chosen_requests()); });
    // Sets OK's state and the note for the saved choices before the dialog is first shown.
    _check();

    // The width is fixed first, so adjustSize only settles the height, including the two reserved
    // note lines.
    setFixedWidth(DIALOG_WIDTH);
    adjustSize();
    apply_window_icon(this);
    // The owner's top-left is mapped to screen coordinates, because the dialog is a top-level
    // window. Without an owner, the position is left to Qt.
    if (owner != nullptr) {
        move(centred_over(QRect(owner->mapToGlobal(QPoint(0, 0)), owner->size()), size()));
    }
    (takes_options ? static_cast<QWidget*>(background) : requests)->setFocus();
}

// Built in background, format, quality order to match the fields of ImageOutputOptions.
ImageOutputOptions ImageOptionsDialog::chosen_output() const {
    return {value_of(background), value_of(format), value_of(quality)};
}

// Each entry's data is its count as an int, so this returns the number itself, for example 3 for
// the entry "3".
int ImageOptionsDialog::chosen_requests() const {
    return requests->currentData().toInt();
}

void ImageOptionsDialog::_check() {
    // Only what can be chosen here is checked: a model that takes no options keeps the saved
    // ones untouched and unsent.
    const auto fault =
        _takes_options ? image_output_fault(chosen_output(), ModelEndpoint::images) : std::nullopt;
    // Any message from image_output_fault disables OK and switches the note to the waiting colour.
    // For example, choosing Transparent with JPEG greys out OK until one of the two changes.
    ok_button->setEnabled(!fault);
    const char* color = fault ? theme::STATUS_DOT_WAITING : theme::TEXT_SECONDARY;
    note->setStyleSheet(label_style(color));
    // The note's text is chosen in this order: the problem first, then the reason the options are
    // disabled, and otherwise nothing.
    note->setText(fault             ? QString::fromStdString(*fault)
                  : !_takes_options ? QString::fromLatin1(CHAT_TAKES_NO_OPTIONS_TEXT)
                                    : QString());
    // The accessible name follows the text, so a screen reader reads the current note rather than
    // an earlier one.
    note->setAccessibleName(note->text());
}

}  // namespace orvanta::ui
