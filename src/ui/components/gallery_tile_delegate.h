#pragma once

#include <QStyledItemDelegate>

namespace orvanta::ui {

// Paints one tile of the gallery: the thumbnail of a saved image (a marked "No preview" tile
// when its file cannot be drawn), a quiet numbered tile while the image is waiting, a marked
// tile for a failure. The tile under keyboard focus carries the
// focus border every other control uses.
class GalleryTileDelegate : public QStyledItemDelegate {
    Q_OBJECT
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The tile's side: the thumbnail with its padding.
    static int tile_size();

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

}  // namespace orvanta::ui
