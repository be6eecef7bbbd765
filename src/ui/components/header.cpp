#include "ui/components/header.h"

#include <algorithm>
#include <stdexcept>

#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QVBoxLayout>

#include "resources.h"
#include "theme.h"
#include "ui/style_sheets.h"

namespace orvanta::ui {

namespace {

constexpr int LOGO_TEXT_GAP = 14;
constexpr int SUBTITLE_TOP_GAP = 4;

QString path_text(const std::filesystem::path& p) {
    return QString::fromStdU16String(p.u16string());
}

QImage load_logo_image() {
    const QString file = path_text(asset_path("assets/logo.png"));
    QImageReader reader(file);
    QImage image = reader.read();
    if (image.isNull() || image.width() <= 0 || image.height() <= 0) {
        throw std::runtime_error("Cannot load the logo image " + file.toStdString() + ": " +
                                 reader.errorString().toStdString());
    }
    return image;
}

}  // namespace

QSize logo_display_size(int tile_size, QSize image_size) {
    const int max_side = static_cast<int>(tile_size * 0.875);
    const double ratio = std::min(static_cast<double>(max_side) / image_size.width(),
                                  static_cast<double>(max_side) / image_size.height());
    return {std::max(1, static_cast<int>(image_size.width() * ratio)),
            std::max(1, static_cast<int>(image_size.height() * ratio))};
}

HeaderLogo::HeaderLogo(QWidget* parent, std::optional<int> logo_size)
    : HeaderLogo(parent, load_logo_image(), logo_size) {}

HeaderLogo::HeaderLogo(QWidget* parent, const QImage& image, std::optional<int> logo_size)
    : QFrame(parent), _size(logo_size.value_or(theme::LOGO_SIZE)) {
    setObjectName(QStringLiteral("header_logo"));
    setFixedSize(_size, _size);
    setStyleSheet(
        frame_style(objectName(), {theme::BG_ELEVATED, theme::CORNER_RADIUS, 1, theme::BORDER}));

    _display_size = logo_display_size(_size, image.size());
    // Scaled for the screen's pixel density so the logo stays sharp on high-density displays.
    // Exactly to the display size: the size already keeps the image's proportions up to the
    // truncation to whole pixels, and fitting again would shrink the other side by a pixel or
    // more (a 256 x 100 image at 175 x 68 would come out 174 x 68, a 80 x 2 one at 70 x 1 as
    // 40 x 1).
    const qreal dpr = devicePixelRatioF();
    _photo = QPixmap::fromImage(
        image.scaled(_display_size * dpr, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    _photo.setDevicePixelRatio(dpr);

    _label = new QLabel(this);
    _label->setObjectName(QStringLiteral("header_logo_image"));
    _label->setPixmap(_photo);
    _label->setFixedSize(_display_size);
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
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    row = new QFrame(this);
    row->setObjectName(QStringLiteral("header_row"));
    row->setStyleSheet(frame_style(row->objectName(), {}));
    outer->addWidget(row, 0, Qt::AlignTop);
    outer->addStretch(1);

    auto* row_layout = new QHBoxLayout(row);
    row_layout->setContentsMargins(0, 0, 0, 0);
    row_layout->setSpacing(LOGO_TEXT_GAP);

    logo = new HeaderLogo(row, theme::HEADER_LOGO_SIZE);
    row_layout->addWidget(logo, 0, Qt::AlignLeft | Qt::AlignTop);

    text_block = new QFrame(row);
    text_block->setObjectName(QStringLiteral("header_text_block"));
    text_block->setStyleSheet(frame_style(text_block->objectName(), {}));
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
    text_layout->addStretch(1);
}

}  // namespace orvanta::ui
