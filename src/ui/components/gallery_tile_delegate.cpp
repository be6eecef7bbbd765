/*
 * Paints gallery tiles from the model's state, thumbnail and no-preview roles. Each tile gets a
 * rounded fill, content chosen by its state, and then either the focus border or the plain one.
 * Every tile has the same fixed size, so sizeHint ignores its arguments. Text content goes through
 * two helpers: one centred, wrapped line, or a large mark above a caption.
 */
#include "ui/components/gallery_tile_delegate.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include "ui/gallery_model.h"
#include "ui/style_sheets.h"
#include "ui/theme.h"

namespace orvanta::ui {

namespace {

using TileState = GalleryModel::TileState;

void draw_caption(QPainter* painter, const QRectF& area, const QString& text, const char* color,
                  const theme::FontSpec& face) {
    painter->setPen(QColor(color));
    painter->setFont(make_font(face));
    // Centred and word-wrapped, so a long caption breaks within the area instead of running past
    // it.
    painter->drawText(area, Qt::AlignCenter | Qt::TextWordWrap, text);
}

// A large mark in the upper part of the tile, a caption under it.
void draw_mark_and_caption(QPainter* painter, const QRectF& inner, const QString& mark_text,
                           const char* mark_color, const QString& caption_text,
                           const char* caption_color) {
    QRectF mark = inner;
    // The mark takes the top 60 percent and the caption the rest: an inner height of 100 gives 60
    // and 40.
    mark.setHeight(inner.height() * 0.6);
    draw_caption(painter, mark, mark_text, mark_color, theme::FONT_BUTTON_LARGE);
    QRectF caption = inner;
    caption.setTop(mark.bottom());
    draw_caption(painter, caption, caption_text, caption_color, theme::FONT_CAPTION);
}

}  // namespace

int GalleryTileDelegate::tile_size() {
    // The padding counts on both sides of the thumbnail.
    return GalleryModel::THUMBNAIL_SIZE + 2 * theme::GALLERY_TILE_PADDING;
}

QSize GalleryTileDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
    return {tile_size(), tile_size()};
}

void GalleryTileDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
    const auto state = static_cast<TileState>(index.data(GalleryModel::StateRole).toInt());
    // Insets by half a pixel so a 1 px antialiased stroke along the edge lands on whole pixels
    // inside option.rect.
    const QRectF tile = QRectF(option.rect).adjusted(0.5, 0.5, -0.5, -0.5);
    // A selected tile also gets the focus border, even without focus.
    const bool focused =
        (option.state & QStyle::State_HasFocus) || (option.state & QStyle::State_Selected);

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    QPainterPath outline;
    outline.addRoundedRect(tile, theme::GALLERY_TILE_RADIUS, theme::GALLERY_TILE_RADIUS);
    const bool failed = state == TileState::failed;
    // Failed tiles get their own fill; the matching border is drawn at the end.
    painter->fillPath(outline, QColor(failed ? theme::GALLERY_FAILED_FILL : theme::BG_ELEVATED));

    const QRectF inner = tile.adjusted(theme::GALLERY_TILE_PADDING, theme::GALLERY_TILE_PADDING,
                                       -theme::GALLERY_TILE_PADDING, -theme::GALLERY_TILE_PADDING);
    // One-based, so row 0 is tile "1".
    const QString number = QString::number(index.row() + 1);
    // A state value outside these four cases gets only the fill and the border.
    switch (state) {
        case TileState::saved: {
            const QImage thumbnail = index.data(GalleryModel::ThumbnailRole).value<QImage>();
            if (thumbnail.isNull() && index.data(GalleryModel::NoPreviewRole).toBool()) {
                // Saved, but in a form the desktop cannot draw: it must not pass for an image
                // still on its way.
                draw_mark_and_caption(painter, inner, QStringLiteral("✓"), theme::TEXT_ACCENT,
                                      QStringLiteral("No preview"), theme::TEXT_SECONDARY);
                break;
            }
            if (thumbnail.isNull()) {
                // Being read: the quiet numbered look until the picture arrives.
                draw_caption(painter, inner, number, theme::TEXT_MUTED, theme::FONT_CAPTION);
                break;
            }
            // Uses the device-independent size: a 240 by 240 image at device pixel ratio 2 is
            // drawn at 120 by 120, centred and not scaled to the inner rect.
            const QSizeF size = thumbnail.deviceIndependentSize();
            const QRectF target(inner.center().x() - size.width() / 2,
                                inner.center().y() - size.height() / 2, size.width(),
                                size.height());
            painter->save();
            // Clipping to the rounded outline keeps the image's square corners from covering the
            // tile's rounded ones; the inner save/restore drops the clip before the border is
            // drawn.
            painter->setClipPath(outline);
            painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
            painter->drawImage(target, thumbnail);
            painter->restore();
            break;
        }
        case TileState::failed:
            draw_mark_and_caption(painter, inner, QStringLiteral("✕"), theme::GALLERY_FAILED_MARK,
                                  QStringLiteral("Failed"), theme::GALLERY_FAILED_MARK);
            break;
        // The same look as a saved tile whose thumbnail has not been read yet.
        case TileState::waiting:
            draw_caption(painter, inner, number, theme::TEXT_MUTED, theme::FONT_CAPTION);
            break;
        case TileState::not_made:
            draw_caption(painter, inner, QStringLiteral("Not generated"), theme::TEXT_MUTED,
                         theme::FONT_CAPTION);
            break;
    }

    if (focused) {
        QPen pen{QColor(theme::BORDER_FOCUS)};
        // Two pixels wide and inset another half pixel, so the wider stroke stays inside the tile.
        pen.setWidthF(2.0);
        painter->setPen(pen);
        painter->drawRoundedRect(tile.adjusted(0.5, 0.5, -0.5, -0.5), theme::GALLERY_TILE_RADIUS,
                                 theme::GALLERY_TILE_RADIUS);
    } else {
        // A plain 1 px border along the same outline as the fill.
        painter->setPen(QColor(failed ? theme::GALLERY_FAILED_BORDER : theme::BORDER));
        painter->drawPath(outline);
    }
    painter->restore();
}

}  // namespace orvanta::ui
