#pragma once

// The images of the current batch, one row per batch position (prompt, then variation): what
// the gallery's views show. A row waits, then holds its saved file or its failure; its
// thumbnail is read the first time a view asks for it, off the UI thread, and kept. The saved
// and failed counts are kept as tiles change: a pack may hold tens of thousands of tiles, and
// every change asks for the counts again.

#include <filesystem>
#include <string>
#include <vector>

#include <QAbstractListModel>
#include <QImage>
#include <QString>

#include "core/batch/batch_driver.h"

namespace orvanta::platform {
class ThumbnailLoader;
}

namespace orvanta::ui {

class GalleryModel : public QAbstractListModel {
    Q_OBJECT
  public:
    enum class TileState { waiting, saved, failed, not_made };

    enum Role {
        // TileState as int.
        StateRole = Qt::UserRole + 1,
        // The saved image's absolute path; empty unless saved.
        FileRole,
        // The thumbnail (QImage) once decoded; null before, or when the file is no image.
        ThumbnailRole,
        // The failure's message; empty unless failed.
        ErrorRole,
        // bool: a saved image whose file gave no thumbnail (bytes the image plugins cannot
        // read). False while its thumbnail is still being read.
        NoPreviewRole,
    };

    // Thumbnails are decoded to fit this square, in the screen's pixels.
    static constexpr int THUMBNAIL_SIZE = 96;
    // Tooltips quote at most this many characters of a prompt.
    static constexpr int TOOLTIP_PROMPT_CHARS = 200;

    explicit GalleryModel(QObject* parent = nullptr);

    // A new batch: one waiting tile per image, the previous batch's tiles and thumbnails gone.
    void start_batch(const std::vector<std::string>& prompts, int variations);
    // A run that finishes `pack`: the positions it requests wait again; the others are the
    // pack's images as they are. Tiles of the same pack keep their thumbnails, and a requested
    // tile that had failed keeps its message for the case the run ends before reaching it.
    void start_finishing(const std::filesystem::path& pack, const std::vector<std::string>& prompts,
                         int variations, const std::vector<int>& requested);
    // One image of the batch is done, saved or failed.
    void finish_image(const ImageEvent& image);
    // The batch is over: tiles still waiting will not come. One that had failed before this
    // run is failed again with its earlier message; the others are "not generated".
    void end_batch();

    int saved_count() const { return _saved; }
    int failed_count() const { return _failed; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

  private:
    struct Tile {
        TileState state = TileState::waiting;
        QString prompt;
        QString file;
        QString error;
        // The message of a failure before the current run asked for the image again.
        QString earlier_error;
        QImage thumbnail;
        bool thumbnail_asked = false;
        // Its file was read and gave no picture.
        bool no_preview = false;
    };

    // Every change of a tile's state goes through here, so the counts stay true.
    void _set_state(Tile& tile, TileState state);
    void _recount();
    void _reset(const std::vector<std::string>& prompts, int variations,
                std::vector<Tile> kept = {});
    void _ask_thumbnail(int row) const;
    void _on_thumbnail(quint64 key, const QImage& thumbnail);
    QString _accessible_text(int row) const;
    QString _tooltip(int row) const;

    platform::ThumbnailLoader* _loader = nullptr;
    // Tiles are asked for in views' paint order; a thumbnail from before a reset carries an
    // older generation in its key and is dropped.
    mutable std::vector<Tile> _tiles;
    quint32 _generation = 0;
    int _variations = 1;
    int _saved = 0;
    int _failed = 0;
    std::filesystem::path _pack;
};

// `text` cut to at most `max_chars` characters (never inside a surrogate pair), with "…"
// when it was cut.
QString elide_text(const QString& text, int max_chars);

}  // namespace orvanta::ui
