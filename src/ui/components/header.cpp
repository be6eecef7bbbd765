/*
 * Builds the header bar and its logo tile. HeaderLogo first sizes a square framed tile, then turns
 * an image into a pixmap at the widget's device pixel ratio and shows it centred in a label. Its
 * two constructors differ only in where the image comes from. HeaderSection places the tile beside
 * a title and a subtitle in a bar whose fixed height switches between two theme values.
 */
#include "ui/components/header.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "ui/logo_picture.h"
#include "ui/resources.h"
#include "ui/style_sheets.h"
#include "ui/theme.h"

namespace orvanta::ui {

namespace {

constexpr int LOGO_TEXT_GAP = 14;
constexpr int SUBTITLE_TOP_GAP = 4;

}  // namespace

// Without a given size the theme's default is used; _build_tile runs first because it reads _size.
HeaderLogo::HeaderLogo(QWidget* parent, std::optional<int> logo_size)
    : QFrame(parent), _size(logo_size.value_or(theme::LOGO_SIZE)) {
    _build_tile();
    // Pixels prepared at this ratio stay sharp on high-density screens.
    const qreal dpr = devicePixelRatioF();
    LogoPicture picture = load_logo_picture(asset_path("assets/logo.png"), _size, dpr);
    _show(picture.display_size, picture.pixels, dpr);
}

HeaderLogo::HeaderLogo(QWidget* parent, const QImage& image, std::optional<int> logo_size)
    : QFrame(parent), _size(logo_size.value_or(theme::LOGO_SIZE)) {
    _build_tile();
    const qreal dpr = devicePixelRatioF();
    // The shown size is derived from the tile size and the image's own size; the image is then
    // scaled to it at the ratio.
    const QSize shown = logo_display_size(_size, image.size());
    _show(shown, scale_logo(image, shown, dpr), dpr);
}

void HeaderLogo::_build_tile() {
    setObjectName(QStringLiteral("header_logo"));
    setFixedSize(_size, _size);
    setStyleSheet(
        frame_style(objectName(), {theme::BG_ELEVATED, theme::CORNER_RADIUS, 1, theme::BORDER}));
}

// Called once from each constructor; it installs the tile's layout, and a widget takes only one.
void HeaderLogo::_show(QSize display_size, const QImage& pixels, qreal device_pixel_ratio) {
    _display_size = display_size;
    _photo = QPixmap::fromImage(pixels);
    // Makes the label draw the pixmap at its logical size: 96 by 96 pixels at ratio 2 show as 48
    // by 48.
    _photo.setDevicePixelRatio(device_pixel_ratio);

    _label = new QLabel(this);
    _label->setObjectName(QStringLiteral("header_logo_image"));
    _label->setPixmap(_photo);
    _label->setFixedSize(_display_size);
    // Transparent, so the tile's fill and rounded border show around the image.
    _label->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
    _label->setAccessibleName(QStringLiteral("Orvanta logo"));

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_label, 0, Qt::AlignCenter);
}

HeaderSection::HeaderSection(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("header"));
    setStyleSheet(frame_style(objectName(), {}));
    // The bar keeps its height whatever its children ask for.
    setFixedHeight(theme::HEADER_HEIGHT);
    // Takes any width, while its height stays fixed.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    row = new QFrame(this);
    row->setObjectName(QStringLiteral("header_row"));
    row->setStyleSheet(frame_style(row->objectName(), {}));
    outer->addWidget(row, 0, Qt::AlignTop);
    // The stretch takes the spare height below the row, which keeps the row at the top.
    outer->addStretch(1);

    auto* row_layout = new QHBoxLayout(row);
    row_layout->setContentsMargins(0, 0, 0, 0);
    row_layout->setSpacing(LOGO_TEXT_GAP);

    logo = new HeaderLogo(row, theme::HEADER_LOGO_SIZE);
    row_layout->addWidget(logo, 0, Qt::AlignLeft | Qt::AlignTop);

    text_block = new QFrame(row);
    text_block->setObjectName(QStringLiteral("header_text_block"));
    text_block->setStyleSheet(frame_style(text_block->objectName(), {}));
    // With stretch 1 the text block takes whatever width the logo leaves.
    row_layout->addWidget(text_block, 1);

    auto* text_layout = new QVBoxLayout(text_block);
    text_layout->setContentsMargins(0, 0, 0, 0);
    text_layout->setSpacing(0);

    title_label = new QLabel(QString::fromUtf8(theme::WINDOW_TITLE), text_block);
    title_label->setObjectName(QStringLiteral("title_label"));
    title_label->setFont(make_font(theme::FONT_TITLE));
    title_label->setStyleSheet(label_style(theme::TEXT_PRIMARY));
    title_label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    title_label->setAccessibleName(title_label->text());
    text_layout->addWidget(title_label, 0, Qt::AlignLeft);

    text_layout->addSpacing(SUBTITLE_TOP_GAP);

    subtitle_label =
        new QLabel(QStringLiteral("Generate dozens of AI images in one click."), text_block);
    subtitle_label->setObjectName(QStringLiteral("subtitle_label"));
    subtitle_label->setFont(make_font(theme::FONT_SUBTITLE));
    subtitle_label->setStyleSheet(label_style(theme::TEXT_SECONDARY));
    subtitle_label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    subtitle_label->setAccessibleName(subtitle_label->text());
    text_layout->addWidget(subtitle_label, 0, Qt::AlignLeft);
    // Pushes the title and subtitle to the top of the text block.
    text_layout->addStretch(1);
}

void HeaderSection::set_compact(bool compact) {
    // Only the height changes; the row stays top-aligned, so compact mode trims the space beneath
    // it.
    setFixedHeight(compact ? theme::COMPACT_HEADER_HEIGHT : theme::HEADER_HEIGHT);
}

}  // namespace orvanta::ui
