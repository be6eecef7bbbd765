/*
 * Shows a GallerySection on the given model in a top-level window of its own, padded by the
 * theme's margins and opened at the default 760×520. Its minimum size comes from the gallery's
 * one-row heights, so the user cannot shrink it below one row, with three row heights across.
 */
#include "ui/components/preview_window.h"

#include <QGridLayout>

#include "ui/branding.h"
#include "ui/components/gallery_section.h"
#include "ui/components/image_gallery.h"
#include "ui/theme.h"

namespace orvanta::ui {

PreviewWindow::PreviewWindow(QWidget* owner, QAbstractItemModel* model)
    : QWidget(owner, Qt::Window) {
    setObjectName(QStringLiteral("preview_window"));
    setWindowTitle(QStringLiteral("Preview – %1").arg(QLatin1String(theme::WINDOW_TITLE)));
    setStyleSheet(QStringLiteral("QWidget#preview_window { background: %1; }")
                      .arg(QLatin1String(theme::BG_DARK)));
    apply_window_icon(this);

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(theme::PADDING_X, theme::PADDING_Y, theme::PADDING_X,
                             theme::PADDING_Y);
    section = new GallerySection(this);
    section->set_model(model);
    grid->addWidget(section, 0, 0);

    // Room for three tiles across and one row, whatever the user drags it to.
    setMinimumSize(2 * theme::PADDING_X + 3 * ImageGallery::one_row_height(),
                   2 * theme::PADDING_Y + GallerySection::one_row_height());
    // The default size is applied after the minimum, so it is limited by that minimum.
    resize(DEFAULT_WIDTH, DEFAULT_HEIGHT);
}

}  // namespace orvanta::ui
