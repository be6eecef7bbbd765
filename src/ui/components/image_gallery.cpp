#include "ui/components/image_gallery.h"

#include <QScrollBar>

#include "ui/components/gallery_tile_delegate.h"
#include "ui/gallery_model.h"
#include "ui/style_sheets.h"
#include "ui/theme.h"

namespace orvanta::ui {

ImageGallery::ImageGallery(QWidget* parent) : QListView(parent) {
    setObjectName(QStringLiteral("image_gallery"));
    setAccessibleName(QStringLiteral("Preview"));
    setAccessibleDescription(QStringLiteral("The images of the latest pack, in batch order"));
    setStyleSheet(gallery_style(objectName()));
    setItemDelegate(new GalleryTileDelegate(this));
    setViewMode(QListView::IconMode);
    setFlow(QListView::LeftToRight);
    setWrapping(true);
    setResizeMode(QListView::Adjust);
    setMovement(QListView::Static);
    // Every tile has the same size: the view lays out hundreds of them without asking each.
    setUniformItemSizes(true);
    const int cell = GalleryTileDelegate::tile_size() + theme::GALLERY_TILE_GAP;
    setGridSize(QSize(cell, cell));
    setSpacing(0);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragEnabled(false);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::NoFocus);
    setMouseTracking(true);
    // Dragging the scroll bar also means the user looks somewhere of their own choosing.
    connect(verticalScrollBar(), &QScrollBar::actionTriggered, this,
            [this] { _following = false; });

    // Enter, Return and a double-click all arrive here.
    connect(this, &QAbstractItemView::activated, this, [this](const QModelIndex& index) {
        const auto state =
            static_cast<GalleryModel::TileState>(index.data(GalleryModel::StateRole).toInt());
        const QString file = index.data(GalleryModel::FileRole).toString();
        if (state == GalleryModel::TileState::saved && !file.isEmpty()) {
            Q_EMIT open_requested(file);
        }
    });
}

void ImageGallery::setModel(QAbstractItemModel* new_model) {
    if (new_model == model()) {
        return;
    }
    if (model() != nullptr) {
        disconnect(model(), nullptr, this, nullptr);
    }
    QListView::setModel(new_model);
    // An empty gallery is no stop for Tab.
    const auto take_focus_when_filled = [this] {
        setFocusPolicy(model() != nullptr && model()->rowCount() > 0 ? Qt::StrongFocus
                                                                     : Qt::NoFocus);
    };
    take_focus_when_filled();
    if (new_model == nullptr) {
        return;
    }
    connect(new_model, &QAbstractItemModel::modelReset, this, [this, take_focus_when_filled] {
        _following = true;
        scrollToTop();
        take_focus_when_filled();
    });
    connect(new_model, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& first, const QModelIndex& last, const QList<int>& roles) {
                // A thumbnail arriving (or found missing) is not a new image, nor is the end
                // of a batch, which changes a span of tiles at once.
                if (first == last && !roles.contains(GalleryModel::ThumbnailRole)) {
                    _follow(first);
                }
            });
}

void ImageGallery::_follow(const QModelIndex& finished) {
    const auto state =
        static_cast<GalleryModel::TileState>(finished.data(GalleryModel::StateRole).toInt());
    if (_following && finished.isValid() &&
        (state == GalleryModel::TileState::saved || state == GalleryModel::TileState::failed)) {
        scrollTo(finished, QAbstractItemView::EnsureVisible);
    }
}

void ImageGallery::keyPressEvent(QKeyEvent* event) {
    _following = false;
    QListView::keyPressEvent(event);
    // The tile under the keyboard is in sight even when the key did not move it (Home on the
    // first tile while the view shows the last rows).
    if (currentIndex().isValid()) {
        scrollTo(currentIndex());
    }
}

void ImageGallery::mousePressEvent(QMouseEvent* event) {
    _following = false;
    QListView::mousePressEvent(event);
}

void ImageGallery::wheelEvent(QWheelEvent* event) {
    _following = false;
    QListView::wheelEvent(event);
}

int ImageGallery::one_row_height() {
    // The frame's border and padding on both sides, and one cell.
    return 2 * (1 + theme::GALLERY_FRAME_PADDING) + GalleryTileDelegate::tile_size() +
           theme::GALLERY_TILE_GAP;
}

}  // namespace orvanta::ui
