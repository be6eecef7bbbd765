/*
 * Keeps one tile per batch position and serves them to the gallery's views. `start_batch` and
 * `start_finishing` rebuild the tiles through `_reset`, which raises a generation number;
 * `finish_image` and `end_batch` then change single tiles, every state change going through
 * `_set_state` so the saved and failed counts stay exact. A view's request for a thumbnail sends a
 * request to the loader keyed by generation and row, and `_on_thumbnail` drops any answer whose
 * generation or tile no longer matches.
 */
#include "ui/gallery_model.h"

#include <algorithm>
#include <utility>

#include <QFileInfo>
#include <QGuiApplication>
#include <QTextDocument>

#include "core/pack/file_naming.h"
#include "platform/thumbnail_loader.h"

namespace orvanta::ui {

namespace {

QString path_to_qt(const std::filesystem::path& path) {
    return QString::fromStdString(path.string());
}

// Generation in the high 32 bits, row in the low 32: generation 3, row 5 gives 0x0000000300000005;
// `_on_thumbnail` splits it the same way.
quint64 thumbnail_key(quint32 generation, int row) {
    return (quint64{generation} << 32) | static_cast<quint32>(row);
}

}  // namespace

QString elide_text(const QString& text, int max_chars) {
    if (text.size() <= max_chars) {
        return text;
    }
    // One character is left for "…": "abcdefg" with max 5 becomes "abcd…". When the fourth
    // character is a high surrogate the cut moves to 3, so the pair stays whole.
    int cut = std::max(0, max_chars - 1);
    if (cut > 0 && text.at(cut - 1).isHighSurrogate()) {
        --cut;
    }
    return text.left(cut).trimmed() + QStringLiteral("…");
}

GalleryModel::GalleryModel(QObject* parent)
    : QAbstractListModel(parent), _loader(new platform::ThumbnailLoader(this)) {
    connect(_loader, &platform::ThumbnailLoader::loaded, this, &GalleryModel::_on_thumbnail);
}

void GalleryModel::start_batch(const std::vector<std::string>& prompts, int variations) {
    _pack.clear();
    _reset(prompts, variations);
}

void GalleryModel::start_finishing(const std::filesystem::path& pack,
                                   const std::vector<std::string>& prompts, int variations,
                                   const std::vector<int>& requested) {
    // Prompts times variations, with variations taken as at least 1: 3 prompts × 4 gives 12.
    const int count = static_cast<int>(prompts.size()) * std::max(variations, 1);
    // Earlier tiles are reused only when they belong to the same pack folder and match position
    // for position.
    const bool same_pack = pack == _pack && static_cast<int>(_tiles.size()) == count;
    std::vector<Tile> kept(static_cast<std::size_t>(count));
    for (int position = 0; position < count; ++position) {
        Tile& tile = kept[static_cast<std::size_t>(position)];
        Tile* const before = same_pack ? &_tiles[static_cast<std::size_t>(position)] : nullptr;
        // `requested` must be sorted ascending for the binary search. A requested tile stays a
        // fresh waiting tile, carrying forward its current failure message or one it already
        // carried.
        if (std::binary_search(requested.begin(), requested.end(), position)) {
            if (before != nullptr) {
                tile.earlier_error =
                    before->state == TileState::failed ? before->error : before->earlier_error;
            }
            continue;
        }
        // A saved tile of the same pack is kept whole, its thumbnail included.
        if (before != nullptr && before->state == TileState::saved) {
            tile = std::move(*before);
            continue;
        }
        tile.state = TileState::saved;
        // Under whichever extension its bytes gave it.
        const int prompt = position / variations + 1;
        const int variation = position % variations + 1;
        tile.file = path_to_qt(existing_variation_image(pack, prompt, variation, variations));
    }
    _pack = pack;
    _reset(prompts, variations, std::move(kept));
}

void GalleryModel::_reset(const std::vector<std::string>& prompts, int variations,
                          std::vector<Tile> kept) {
    // `beginResetModel` comes before any change, so views drop every index they held.
    variations = std::max(variations, 1);
    beginResetModel();
    _variations = variations;
    // Thumbnails asked for the previous tiles are not wanted any more.
    _loader->drop_pending();
    // Raising the generation makes any thumbnail already on its way for the old tiles fail the
    // check in `_on_thumbnail`.
    ++_generation;
    const std::size_t count = prompts.size() * static_cast<std::size_t>(variations);
    // `start_batch` passes no kept tiles, so the size differs and every tile starts waiting.
    _tiles = kept.size() == count ? std::move(kept) : std::vector<Tile>(count);
    for (std::size_t position = 0; position < count; ++position) {
        Tile& tile = _tiles[position];
        tile.prompt =
            QString::fromStdString(prompts[position / static_cast<std::size_t>(variations)]);
        // A kept thumbnail is already there, and a file that gave none is not read again; one
        // still being decoded is asked for again.
        tile.thumbnail_asked = !tile.thumbnail.isNull() || tile.no_preview;
    }
    // Kept tiles may already be saved, so the counts are rebuilt from scratch.
    _recount();
    endResetModel();
}

void GalleryModel::_set_state(Tile& tile, TileState state) {
    // Only saved and failed are counted; waiting and not_made change no count, and setting the
    // same state nets zero.
    const auto count = [this](TileState of, int step) {
        if (of == TileState::saved) {
            _saved += step;
        } else if (of == TileState::failed) {
            _failed += step;
        }
    };
    count(tile.state, -1);
    tile.state = state;
    count(state, +1);
}

void GalleryModel::_recount() {
    _saved = 0;
    _failed = 0;
    for (const Tile& tile : _tiles) {
        _saved += tile.state == TileState::saved ? 1 : 0;
        _failed += tile.state == TileState::failed ? 1 : 0;
    }
}

void GalleryModel::finish_image(const ImageEvent& image) {
    if (image.variation_index < 1 || image.variation_index > _variations ||
        image.prompt_index < 1) {
        return;
    }
    // Indices are 1-based: 4 variations, prompt 2, variation 3 gives position 6. Events outside
    // the batch are dropped without a change.
    const int position = (image.prompt_index - 1) * _variations + image.variation_index - 1;
    if (position >= rowCount()) {
        return;
    }
    const bool saved = image.saved;
    const std::filesystem::path& file = image.file;
    const std::string& error = image.error;
    Tile& tile = _tiles[static_cast<std::size_t>(position)];
    _set_state(tile, saved ? TileState::saved : TileState::failed);
    tile.file = saved ? path_to_qt(file) : QString();
    tile.error = saved ? QString() : QString::fromStdString(error);
    // The run has given this position its result, so a message from before it no longer applies.
    tile.earlier_error.clear();
    // Cleared so the next paint asks for the new file's thumbnail.
    tile.thumbnail = QImage();
    tile.thumbnail_asked = false;
    tile.no_preview = false;
    if (saved) {
        // Following the folder of the latest saved file lets a later `start_finishing` of that
        // folder keep these tiles.
        _pack = file.parent_path();
    }
    const QModelIndex changed = index(position);
    Q_EMIT dataChanged(changed, changed);
}

void GalleryModel::end_batch() {
    // A batch ended early may leave tens of thousands of tiles waiting: one change for the
    // span they lie in, not one per tile, each of which has every view and summary react.
    int first = -1;
    int last = -1;
    for (int row = 0; row < rowCount(); ++row) {
        Tile& tile = _tiles[static_cast<std::size_t>(row)];
        if (tile.state != TileState::waiting) {
            continue;
        }
        // A tile with an earlier failure message fails again with it; the rest become not
        // generated.
        if (tile.earlier_error.isEmpty()) {
            _set_state(tile, TileState::not_made);
        } else {
            _set_state(tile, TileState::failed);
            tile.error = std::move(tile.earlier_error);
            tile.earlier_error.clear();
        }
        // The signalled span also covers any rows between the first and last waiting ones.
        first = first < 0 ? row : first;
        last = row;
    }
    if (first >= 0) {
        Q_EMIT dataChanged(index(first), index(last));
    }
}

int GalleryModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(_tiles.size());
}

Qt::ItemFlags GalleryModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) {
        return Qt::NoItemFlags;
    }
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

QVariant GalleryModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    const int row = index.row();
    const Tile& tile = _tiles[static_cast<std::size_t>(row)];
    switch (role) {
        case StateRole:
            return static_cast<int>(tile.state);
        case FileRole:
            return tile.file;
        case ErrorRole:
            return tile.error;
        case NoPreviewRole:
            return tile.state == TileState::saved && tile.no_preview;
        // Reading the thumbnail starts its load as a side effect; `data` is const, hence the
        // mutable `_tiles` and the const `_ask_thumbnail`.
        case ThumbnailRole:
            _ask_thumbnail(row);
            return tile.thumbnail;
        case Qt::ToolTipRole:
            return _tooltip(row);
        case Qt::AccessibleTextRole:
            return _accessible_text(row);
        case Qt::AccessibleDescriptionRole:
            // Screen readers get the failure message for a failed tile, else the prompt cut to 200
            // characters.
            return tile.state == TileState::failed ? tile.error
                                                   : elide_text(tile.prompt, TOOLTIP_PROMPT_CHARS);
        default:
            return {};
    }
}

void GalleryModel::_ask_thumbnail(int row) const {
    Tile& tile = _tiles[static_cast<std::size_t>(row)];
    // Only a saved tile with a file is read, and only once until a reset or `finish_image` clears
    // `thumbnail_asked`.
    if (tile.state != TileState::saved || tile.thumbnail_asked || tile.file.isEmpty()) {
        return;
    }
    tile.thumbnail_asked = true;
    const qreal ratio = qApp != nullptr ? qGuiApp->devicePixelRatio() : 1.0;
    // In device pixels, rounded: a ratio of 1.3 gives 96 × 1.3 + 0.5 = 125.3, so 125.
    const int side = static_cast<int>(THUMBNAIL_SIZE * ratio + 0.5);
    _loader->request(thumbnail_key(_generation, row), tile.file, QSize(side, side));
}

void GalleryModel::_on_thumbnail(quint64 key, const QImage& thumbnail) {
    const auto generation = static_cast<quint32>(key >> 32);
    const auto row = static_cast<int>(key & 0xFFFFFFFFu);
    // An answer for an earlier generation or a row past the end is dropped.
    if (generation != _generation || row >= rowCount()) {
        return;
    }
    Tile& tile = _tiles[static_cast<std::size_t>(row)];
    // The tile may have failed since the request; its answer is then dropped.
    if (tile.state != TileState::saved) {
        return;
    }
    tile.thumbnail = thumbnail;
    // A null image means the file gave no picture; `_reset` keeps such a tile from being read
    // again.
    tile.no_preview = tile.thumbnail.isNull();
    if (!tile.no_preview) {
        // Tagging the image with the screen's ratio makes it draw at 96 logical pixels.
        const qreal ratio = qGuiApp->devicePixelRatio();
        tile.thumbnail.setDevicePixelRatio(ratio);
    }
    const QModelIndex changed = index(row);
    // A missing preview changes the tile's words too; either way it is no new image.
    Q_EMIT dataChanged(changed, changed,
                       tile.no_preview ? QList<int>{ThumbnailRole, NoPreviewRole, Qt::ToolTipRole,
                                                    Qt::AccessibleTextRole}
                                       : QList<int>{ThumbnailRole});
}

QString GalleryModel::_accessible_text(int row) const {
    const Tile& tile = _tiles[static_cast<std::size_t>(row)];
    // E.g. "Image 3 of 8, failed: " followed by the message.
    const QString image =
        QStringLiteral("Image %1 of %2").arg(row + 1).arg(static_cast<int>(_tiles.size()));
    switch (tile.state) {
        case TileState::saved:
            return image + (tile.no_preview ? QStringLiteral(", saved, no preview")
                                            : QStringLiteral(", saved"));
        case TileState::failed:
            return image + QStringLiteral(", failed: ") + tile.error;
        case TileState::not_made:
            return image + QStringLiteral(", not generated");
        case TileState::waiting:
            break;
    }
    return image + QStringLiteral(", waiting");
}

QString GalleryModel::_tooltip(int row) const {
    const Tile& tile = _tiles[static_cast<std::size_t>(row)];
    // Each variant ends with the prompt cut to at most 200 characters; a failure or a missing
    // preview is put above it, after a blank line.
    const QString prompt = elide_text(tile.prompt, TOOLTIP_PROMPT_CHARS);
    QString text = prompt;
    if (tile.state == TileState::failed) {
        text = QStringLiteral("Failed: ") + tile.error + QStringLiteral("\n\n") + prompt;
    } else if (tile.state == TileState::saved && tile.no_preview) {
        // No picture to know it by: the name it was saved under says which file it is.
        text = QFileInfo(tile.file).fileName() + QStringLiteral(" (no preview)\n\n") + prompt;
    }
    // A tooltip that looks like markup is shown as markup: a prompt such as "<img src=...>"
    // must read as the words it is.
    if (Qt::mightBeRichText(text)) {
        return QStringLiteral("<p style=\"white-space:pre-wrap\">") + text.toHtmlEscaped() +
               QStringLiteral("</p>");
    }
    return text;
}

}  // namespace orvanta::ui
