/*
 * Stacks a title and a saved/failed count above an ImageGallery and keeps the count in step with
 * the model. set_model hands the model to the gallery and wires its reset and data-change signals
 * to _update_summary. The count is read only through GalleryModel, so a model of another type
 * leaves the summary blank.
 */
#include "ui/components/gallery_section.h"

#include <QGridLayout>
#include <QLabel>

#include "ui/components/image_gallery.h"
#include "ui/gallery_model.h"
#include "ui/style_sheets.h"
#include "ui/theme.h"

namespace orvanta::ui {

namespace {

// The title row: the section title's line height.
int title_height() {
    // The font's full line height, ascent plus descent.
    return QFontMetrics(make_font(theme::FONT_SECTION)).height();
}

}  // namespace

GallerySection::GallerySection(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("gallery_section"));
    setStyleSheet(frame_style(objectName(), {}));

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(theme::PAIR_COLUMN_GAP);
    grid->setVerticalSpacing(theme::SECTION_LABEL_GAP);
    grid->setColumnStretch(0, 1);
    // Row 1, the gallery, takes all spare height; the stretch on column 0 pushes the summary to
    // the right edge.
    grid->setRowStretch(1, 1);
    // The section takes the height it is given and asks for none: where it stands, it only
    // fills room the rest of the form does not need.
    grid->setSizeConstraint(QLayout::SetNoConstraint);

    title = new QLabel(QStringLiteral("Preview"), this);
    title->setObjectName(QStringLiteral("gallery_title"));
    title->setFont(make_font(theme::FONT_SECTION));
    title->setStyleSheet(label_style(theme::TEXT_PRIMARY));
    grid->addWidget(title, 0, 0, Qt::AlignLeft | Qt::AlignVCenter);

    summary = new QLabel(this);
    summary->setObjectName(QStringLiteral("gallery_summary"));
    summary->setFont(make_font(theme::FONT_CAPTION));
    summary->setStyleSheet(label_style(theme::TEXT_SECONDARY));
    grid->addWidget(summary, 0, 1, Qt::AlignRight | Qt::AlignVCenter);

    gallery = new ImageGallery(this);
    title->setBuddy(gallery);
    // Spans both columns, under the title and the summary.
    grid->addWidget(gallery, 1, 0, 1, 2);
}

int GallerySection::one_row_height() {
    // Must match the grid: the title row, the vertical spacing, then the gallery's own one-row
    // height.
    return title_height() + theme::SECTION_LABEL_GAP + ImageGallery::one_row_height();
}

void GallerySection::set_model(QAbstractItemModel* model) {
    if (_model != nullptr) {
        // Removes only this section's connections to the old model, so that model's later signals
        // no longer reach _update_summary.
        disconnect(_model, nullptr, this, nullptr);
    }
    _model = model;
    gallery->setModel(model);
    if (model != nullptr) {
        connect(model, &QAbstractItemModel::modelReset, this, [this] { _update_summary(); });
        // Every data change recounts, whatever rows or roles it names.
        connect(model, &QAbstractItemModel::dataChanged, this, [this] { _update_summary(); });
    }
    _update_summary();
}

void GallerySection::_update_summary() {
    const auto* model = qobject_cast<const GalleryModel*>(_model);
    // A null model, a model of another type or one with no rows empties the summary. For example,
    // 12 rows all saved give "12 of 12 saved", with no failed clause.
    if (model == nullptr || model->rowCount() == 0) {
        summary->clear();
        return;
    }
    QString text =
        QStringLiteral("%1 of %2 saved").arg(model->saved_count()).arg(model->rowCount());
    if (const int failed = model->failed_count(); failed > 0) {
        text += QStringLiteral(", %1 failed").arg(failed);
    }
    summary->setText(text);
}

}  // namespace orvanta::ui
