// The gallery's images: one row per batch position, thumbnails read off the UI thread at their
// display size and kept, and what a tile says to a tooltip and a screen reader.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QStyleOptionViewItem>
#include <QTemporaryDir>
#include <QTest>

#include "core/batch/batch_driver.h"
#include "platform/thumbnail_loader.h"
#include "ui/components/gallery_tile_delegate.h"
#include "ui/gallery_model.h"

namespace fs = std::filesystem;
using orvanta::ImageEvent;
using orvanta::platform::decode_thumbnail;
using orvanta::ui::elide_text;
using orvanta::ui::GalleryModel;
using TileState = GalleryModel::TileState;

namespace {

// Encodes a solid image of the given size as PNG in memory; the default colour is the one the
// thumbnail centre check expects.
QByteArray png_of(QSize size, QColor color = Qt::darkGreen) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A short write aborts the whole run with qFatal, since every later check on that file would be
// meaningless.
QString write_file(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        qFatal("cannot write %s", qPrintable(path));
    }
    return path;
}

// Bitwise CRC-32: the register starts as all ones and is inverted at the end, the form PNG chunk
// trailers use.
quint32 crc32_of(const QByteArray& bytes) {
    quint32 crc = 0xFFFFFFFFu;
    for (const char c : bytes) {
        crc ^= static_cast<quint8>(c);
        for (int bit = 0; bit < 8; ++bit) {
            // 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise, so the
            // polynomial is XORed in only after shifting out a 1.
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
    }
    return ~crc;
}

// Overwrites four existing bytes, most significant first; for i = 0 the shift of 24 takes the top
// byte. The array must already hold at + 4 bytes.
void put_be32(QByteArray& bytes, int at, quint32 value) {
    for (int i = 0; i < 4; ++i) {
        bytes[at + i] = static_cast<char>((value >> (24 - 8 * i)) & 0xFF);
    }
}

// Prompt and variation are 1-based positions; success is true, the error is empty and the file is
// set.
ImageEvent saved(int prompt, int variation, const QString& file) {
    return ImageEvent{prompt, variation, true, {}, fs::path(file.toStdString())};
}

// A failure carries its message and no file.
ImageEvent failed(int prompt, int variation, const std::string& error) {
    return ImageEvent{prompt, variation, false, error, {}};
}

TileState state_of(const GalleryModel& model, int row) {
    return static_cast<TileState>(model.index(row).data(GalleryModel::StateRole).toInt());
}

QImage thumbnail_of(const GalleryModel& model, int row) {
    return model.index(row).data(GalleryModel::ThumbnailRole).value<QImage>();
}

// The tile as the gallery's delegate paints it.
QImage painted_tile(const GalleryModel& model, int row) {
    orvanta::ui::GalleryTileDelegate delegate;
    const int side = orvanta::ui::GalleryTileDelegate::tile_size();
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    // The painted image is black outside what the delegate draws, so two paintings compare equal
    // only if the delegate drew the same thing.
    image.fill(Qt::black);
    QPainter painter(&image);
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, side, side);
    // Painting reads the index's data the way a view would, which is what asks the model for
    // thumbnails.
    delegate.paint(&painter, option, model.index(row));
    painter.end();
    return image;
}

std::vector<std::string> numbered_prompts(int count) {
    std::vector<std::string> prompts;
    for (int i = 1; i <= count; ++i) {
        // Yields "prompt 1" to "prompt N".
        prompts.push_back("prompt " + std::to_string(i));
    }
    return prompts;
}

}  // namespace

class GalleryModelTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void thumbnails_fit_the_tile_and_keep_their_proportions_data();
    void thumbnails_fit_the_tile_and_keep_their_proportions();
    void files_that_are_no_image_give_no_thumbnail();
    void rows_follow_the_batch_positions();
    void a_thumbnail_is_read_once_and_kept();
    void a_thumbnail_of_a_previous_batch_is_dropped();
    void finishing_a_pack_keeps_its_saved_tiles();
    void a_batch_that_ends_early_marks_what_never_came();
    void ending_a_big_batch_early_is_one_change_with_true_counts();
    void counts_follow_every_change_of_a_tile();
    void a_finishing_run_ended_early_gives_back_the_earlier_failures();
    void a_saved_file_that_cannot_be_drawn_says_so();
    void tiles_speak_for_themselves();
    void long_prompts_are_cut_on_a_character_boundary();
};

void GalleryModelTest::thumbnails_fit_the_tile_and_keep_their_proportions_data() {
    QTest::addColumn<QSize>("source");
    QTest::addColumn<QSize>("expected");
    // Scaled to fit 96 x 96 with the aspect kept: 96 / 1024 of 576 is 54.
    QTest::newRow("16:9") << QSize(1024, 576) << QSize(96, 54);
    QTest::newRow("9:16") << QSize(576, 1024) << QSize(54, 96);
    QTest::newRow("square") << QSize(1024, 1024) << QSize(96, 96);
    QTest::newRow("smaller than the tile is not enlarged") << QSize(40, 30) << QSize(40, 30);
    // 10 * 96 / 4000 is 0.24 of a pixel; the height is kept at 1 rather than 0.
    QTest::newRow("a sliver keeps a pixel") << QSize(4000, 10) << QSize(96, 1);
}

void GalleryModelTest::thumbnails_fit_the_tile_and_keep_their_proportions() {
    QFETCH(QSize, source);
    QFETCH(QSize, expected);
    QTemporaryDir dir;
    const QString file = write_file(dir, QStringLiteral("image.png"), png_of(source));
    const QImage thumbnail = decode_thumbnail(file, QSize(96, 96));
    QCOMPARE(thumbnail.size(), expected);
    // The centre pixel being the source colour shows the image content was scaled, not replaced by
    // padding.
    QCOMPARE(thumbnail.pixelColor(thumbnail.width() / 2, thumbnail.height() / 2),
             QColor(Qt::darkGreen));
}

void GalleryModelTest::files_that_are_no_image_give_no_thumbnail() {
    QTemporaryDir dir;
    QVERIFY(decode_thumbnail(write_file(dir, QStringLiteral("text.png"), "PNG:a prompt"), {96, 96})
                .isNull());
    QVERIFY(decode_thumbnail(dir.filePath(QStringLiteral("missing.png")), {96, 96}).isNull());
    // A whole PNG whose header claims 100,000 x 100,000 pixels: never decoded.
    QByteArray forged = png_of(QSize(8, 8));
    // PNG puts IHDR's width and height right after the 8-byte signature, the chunk length and the
    // chunk type, at offsets 16 and 20.
    put_be32(forged, 16, 100000);
    put_be32(forged, 20, 100000);
    // The IHDR CRC at offset 29 covers its type and 13 data bytes, 17 bytes from offset 12; it is
    // recomputed so the file stays a valid PNG that merely claims a huge size.
    put_be32(forged, 29, crc32_of(forged.mid(12, 17)));
    QVERIFY(
        decode_thumbnail(write_file(dir, QStringLiteral("forged.png"), forged), {96, 96}).isNull());
}

void GalleryModelTest::rows_follow_the_batch_positions() {
    GalleryModel model;
    // Three prompts with two variations each give 6 rows, all starting as waiting.
    model.start_batch({"a", "b", "c"}, 2);
    QCOMPARE(model.rowCount(), 6);
    for (int row = 0; row < 6; ++row) {
        QCOMPARE(state_of(model, row), TileState::waiting);
    }
    QTemporaryDir dir;
    const QString file = write_file(dir, QStringLiteral("image_002_02.png"), png_of({64, 64}));
    // Row index is (prompt - 1) * variations + (variation - 1): (2 - 1) * 2 + 1 = 3.
    model.finish_image(saved(2, 2, file));
    model.finish_image(failed(3, 1, "Prompt refused."));
    // Prompt-major: prompt 2, variation 2 is the fourth image; prompt 3, variation 1 the fifth.
    QCOMPARE(state_of(model, 3), TileState::saved);
    QCOMPARE(model.index(3).data(GalleryModel::FileRole).toString(), file);
    QCOMPARE(state_of(model, 4), TileState::failed);
    QCOMPARE(model.index(4).data(GalleryModel::ErrorRole).toString(),
             QStringLiteral("Prompt refused."));
    QCOMPARE(model.saved_count(), 1);
    QCOMPARE(model.failed_count(), 1);
    // Out of range news changes nothing.
    model.finish_image(saved(4, 1, file));
    model.finish_image(saved(1, 3, file));
    QCOMPARE(model.saved_count(), 1);
}

void GalleryModelTest::a_thumbnail_is_read_once_and_kept() {
    GalleryModel model;
    model.start_batch({"a", "b"}, 1);
    QTemporaryDir dir;
    const QString file = write_file(dir, QStringLiteral("image_001.png"), png_of({1024, 576}));
    model.finish_image(saved(1, 1, file));
    // The spy starts after finish_image, so it counts only the notice that the thumbnail arrived.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    // Asked for by a view's paint; it arrives later, from the loader.
    QVERIFY(thumbnail_of(model, 0).isNull());
    QTRY_VERIFY(!thumbnail_of(model, 0).isNull());
    QCOMPARE(thumbnail_of(model, 0).size(), QSize(96, 54));
    // Exactly one dataChanged, for the arrival of the thumbnail.
    QCOMPARE(changed.count(), 1);
    // Read from the cache from now on, even with the file gone.
    QVERIFY(QFile::remove(file));
    QCOMPARE(thumbnail_of(model, 0).size(), QSize(96, 54));
    // Waiting tiles ask for nothing.
    QVERIFY(thumbnail_of(model, 1).isNull());
    // Lets any pending request deliver; the count staying at 1 shows the waiting tile requested
    // nothing.
    QCoreApplication::processEvents();
    QCOMPARE(changed.count(), 1);
}

void GalleryModelTest::a_thumbnail_of_a_previous_batch_is_dropped() {
    GalleryModel model;
    QTemporaryDir dir;
    const QString file = write_file(dir, QStringLiteral("image_001.png"), png_of({512, 512}));
    model.start_batch({"a"}, 1);
    model.finish_image(saved(1, 1, file));
    // This read requests the 512 x 512 file for the first batch's tile.
    QVERIFY(thumbnail_of(model, 0).isNull());  // asked for
    // A new batch before the answer arrives: the answer is not the new tile's.
    model.start_batch({"b"}, 1);
    const QString other = write_file(dir, QStringLiteral("other.png"), png_of({4, 4}, Qt::red));
    model.finish_image(saved(1, 1, other));
    QTRY_VERIFY(!thumbnail_of(model, 0).isNull());
    // A late answer for the first file would have given 96 x 96; 4 x 4 shows the tile took only
    // its own file.
    QCOMPARE(thumbnail_of(model, 0).size(), QSize(4, 4));
}

void GalleryModelTest::finishing_a_pack_keeps_its_saved_tiles() {
    QTemporaryDir dir;
    const fs::path pack = dir.path().toStdString();
    const auto name = [&](int n) {
        return QString::fromStdString((pack / ("image_00" + std::to_string(n) + ".png")).string());
    };
    // Only images 1 and 3 exist on disk, matching the saved tiles; prompt 2 failed.
    for (int n : {1, 3}) {
        write_file(dir, QStringLiteral("image_00%1.png").arg(n), png_of({100, 100}));
    }
    GalleryModel model;
    model.start_batch({"a", "b", "c"}, 1);
    model.finish_image(saved(1, 1, name(1)));
    model.finish_image(failed(2, 1, "Refused."));
    model.finish_image(saved(3, 1, name(3)));
    QVERIFY(thumbnail_of(model, 0).isNull());
    QTRY_VERIFY(!thumbnail_of(model, 0).isNull());
    // cacheKey identifies the QImage data, so an equal key later shows the thumbnail was not read
    // again.
    const qint64 kept = thumbnail_of(model, 0).cacheKey();

    // The listed rows, here row 1 (prompt b), go back to waiting; the other rows stay saved.
    model.start_finishing(pack, {"a", "b", "c"}, 1, {1});
    QCOMPARE(model.rowCount(), 3);
    QCOMPARE(state_of(model, 0), TileState::saved);
    QCOMPARE(state_of(model, 1), TileState::waiting);
    QCOMPARE(state_of(model, 2), TileState::saved);
    QCOMPARE(thumbnail_of(model, 0).cacheKey(), kept);

    // Another pack: its images are read from its own files.
    QTemporaryDir other_dir;
    write_file(other_dir, QStringLiteral("image_002.png"), png_of({50, 50}));
    const fs::path other = other_dir.path().toStdString();
    // For a different pack, only row 0 waits; row 1 takes its file from that pack's image_002.png.
    model.start_finishing(other, {"x", "y"}, 1, {0});
    QCOMPARE(state_of(model, 0), TileState::waiting);
    QCOMPARE(model.index(1).data(GalleryModel::FileRole).toString(),
             QString::fromStdString((other / "image_002.png").string()));
    QVERIFY(thumbnail_of(model, 1).isNull());
    // 50 x 50 fits inside the tile, so it is not enlarged.
    QTRY_COMPARE(thumbnail_of(model, 1).size(), QSize(50, 50));
}

void GalleryModelTest::a_batch_that_ends_early_marks_what_never_came() {
    GalleryModel model;
    model.start_batch({"a", "b", "c"}, 1);
    model.finish_image(failed(1, 1, "Refused."));
    // end_batch turns the tiles still waiting into not_made; a failed tile stays failed.
    model.end_batch();
    QCOMPARE(state_of(model, 0), TileState::failed);
    QCOMPARE(state_of(model, 1), TileState::not_made);
    QCOMPARE(state_of(model, 2), TileState::not_made);
}

void GalleryModelTest::ending_a_big_batch_early_is_one_change_with_true_counts() {
    // 5,000 prompts with 4 variations: a batch the size of a large pack.
    GalleryModel model;
    // 5,000 prompts times 4 variations is 20,000 rows.
    model.start_batch(numbered_prompts(5000), 4);
    QCOMPARE(model.rowCount(), 20000);
    QTemporaryDir dir;
    const QString file = write_file(dir, QStringLiteral("image_0001_1.png"), png_of({8, 8}));
    // Prompt 1's variations 1, 2 and 3 are rows 0, 1 and 2.
    model.finish_image(saved(1, 1, file));
    model.finish_image(failed(1, 2, "Refused."));
    model.finish_image(saved(1, 3, file));

    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    model.end_batch();
    // One notice for the whole span of tiles that never came, not one per tile.
    QCOMPARE(changed.count(), 1);
    // The signal's first two arguments are the top-left and bottom-right of the changed span: rows
    // 3 to 19999.
    QCOMPARE(changed.at(0).at(0).value<QModelIndex>().row(), 3);
    QCOMPARE(changed.at(0).at(1).value<QModelIndex>().row(), 19999);
    QCOMPARE(model.saved_count(), 2);
    QCOMPARE(model.failed_count(), 1);
    for (const int row : {3, 10000, 19999}) {
        QCOMPARE(state_of(model, row), TileState::not_made);
    }
    QCOMPARE(state_of(model, 1), TileState::failed);

    // Nothing left waiting: a second end changes nothing.
    model.end_batch();
    QCOMPARE(changed.count(), 1);
}

void GalleryModelTest::counts_follow_every_change_of_a_tile() {
    QTemporaryDir dir;
    const fs::path pack = dir.path().toStdString();
    const auto file = [&](int n) {
        return write_file(dir, QStringLiteral("image_00%1.png").arg(n), png_of({8, 8}));
    };
    GalleryModel model;
    model.start_batch({"a", "b", "c", "d"}, 1);
    // Each step, then the saved and failed counts it leaves.
    const struct {
        const char* what;
        std::function<void()> step;
        int saved;
        int failed;
    } steps[] = {
        {"a new batch", [] {}, 0, 0},
        {"one saved", [&] { model.finish_image(saved(1, 1, file(1))); }, 1, 0},
        {"two failed",
         [&] {
             model.finish_image(failed(2, 1, "Refused."));
             model.finish_image(failed(3, 1, "Refused."));
         },
         1, 2},
        {"the batch ends", [&] { model.end_batch(); }, 1, 2},
        {"a retry asks for the failed ones",
         [&] {
             // Rows 1, 2 and 3 go back to waiting, so the two failures no longer count; a stays
             // saved.
             model.start_finishing(pack, {"a", "b", "c", "d"}, 1, {1, 2, 3});
         },
         1, 0},
        {"a failed one is saved", [&] { model.finish_image(saved(2, 1, file(2))); }, 2, 0},
        {"one fails again", [&] { model.finish_image(failed(3, 1, "Refused again.")); }, 2, 1},
        {"a tile reported twice counts once", [&] { model.finish_image(saved(3, 1, file(3))); }, 3,
         0},
        {"the retry ends", [&] { model.end_batch(); }, 3, 0},
        {"another batch", [&] { model.start_batch({"x"}, 2); }, 0, 0},
    };
    for (const auto& step : steps) {
        step.step();
        QVERIFY2(model.saved_count() == step.saved, step.what);
        QVERIFY2(model.failed_count() == step.failed, step.what);
        int saved_tiles = 0;
        int failed_tiles = 0;
        // Recounts from each tile's own state so that the model's counters cannot drift from its
        // rows.
        for (int row = 0; row < model.rowCount(); ++row) {
            saved_tiles += state_of(model, row) == TileState::saved ? 1 : 0;
            failed_tiles += state_of(model, row) == TileState::failed ? 1 : 0;
        }
        QVERIFY2(saved_tiles == step.saved && failed_tiles == step.failed, step.what);
    }
}

void GalleryModelTest::a_finishing_run_ended_early_gives_back_the_earlier_failures() {
    QTemporaryDir dir;
    const fs::path pack = dir.path().toStdString();
    const QString first = write_file(dir, QStringLiteral("image_001.png"), png_of({8, 8}));
    GalleryModel model;
    model.start_batch({"a", "b", "c", "d"}, 1);
    model.finish_image(saved(1, 1, first));
    model.finish_image(failed(2, 1, "Refused: b"));
    model.finish_image(failed(3, 1, "Refused: c"));
    model.end_batch();

    // The retry asks for b, c and d (d never came); it saves b, then ends early.
    model.start_finishing(pack, {"a", "b", "c", "d"}, 1, {1, 2, 3});
    QCOMPARE(state_of(model, 2), TileState::waiting);
    // A tile going back to waiting shows no error while the retry is in progress.
    QCOMPARE(model.index(2).data(GalleryModel::ErrorRole).toString(), QString());
    model.finish_image(
        saved(2, 1, write_file(dir, QStringLiteral("image_002.png"), png_of({8, 8}))));
    // Ending early gives c its earlier failure back; d had none, so it becomes not_made.
    model.end_batch();

    QCOMPARE(state_of(model, 1), TileState::saved);
    QCOMPARE(state_of(model, 2), TileState::failed);
    QCOMPARE(model.index(2).data(GalleryModel::ErrorRole).toString(), QStringLiteral("Refused: c"));
    QCOMPARE(model.index(2).data(Qt::AccessibleTextRole).toString(),
             QStringLiteral("Image 3 of 4, failed: Refused: c"));
    QCOMPARE(state_of(model, 3), TileState::not_made);
    // a and b are saved, and only c counts as failed.
    QCOMPARE(model.saved_count(), 2);
    QCOMPARE(model.failed_count(), 1);

    // A failure of the retry itself replaces the earlier message.
    model.start_finishing(pack, {"a", "b", "c", "d"}, 1, {2, 3});
    model.finish_image(failed(3, 1, "Refused again: c"));
    model.end_batch();
    QCOMPARE(model.index(2).data(GalleryModel::ErrorRole).toString(),
             QStringLiteral("Refused again: c"));
    // Another pack's run knows nothing of this one's failures.
    QTemporaryDir other;
    // For a different pack, row 2 ends as not_made rather than failed, so remembered failures
    // apply only to their own pack.
    model.start_finishing(other.path().toStdString(), {"a", "b", "c", "d"}, 1, {2});
    model.end_batch();
    QCOMPARE(state_of(model, 2), TileState::not_made);
}

void GalleryModelTest::a_saved_file_that_cannot_be_drawn_says_so() {
    QTemporaryDir dir;
    GalleryModel model;
    model.start_batch({"a", "b", "c"}, 1);
    model.finish_image(
        saved(1, 1, write_file(dir, QStringLiteral("image_001.png"), png_of({8, 8}))));
    // Bytes no image plugin reads, under an image's name.
    model.finish_image(
        saved(3, 1, write_file(dir, QStringLiteral("image_003.png"), QByteArray(512, '\x5A'))));
    const QImage while_read = painted_tile(model, 2);  // asks for both thumbnails
    QVERIFY(thumbnail_of(model, 0).isNull());
    // The decode result arrives later, so the text is polled; an unreadable file adds "no preview"
    // to the spoken text.
    QTRY_COMPARE(model.index(2).data(Qt::AccessibleTextRole).toString(),
                 QStringLiteral("Image 3 of 3, saved, no preview"));
    QTRY_VERIFY(!thumbnail_of(model, 0).isNull());
    QCOMPARE(model.index(0).data(Qt::AccessibleTextRole).toString(),
             QStringLiteral("Image 1 of 3, saved"));

    QCOMPARE(state_of(model, 2), TileState::saved);
    // Only the saved tile whose file failed to decode is flagged; a readable tile and a failed
    // tile are not.
    QVERIFY(model.index(2).data(GalleryModel::NoPreviewRole).toBool());
    QVERIFY(!model.index(0).data(GalleryModel::NoPreviewRole).toBool());
    QVERIFY(!model.index(1).data(GalleryModel::NoPreviewRole).toBool());
    const QString tooltip = model.index(2).data(Qt::ToolTipRole).toString();
    // The tooltip leads with the file name, then gives the prompt.
    QVERIFY2(tooltip.startsWith(QStringLiteral("image_003.png")), qPrintable(tooltip));
    QVERIFY2(tooltip.contains(QStringLiteral("c")), qPrintable(tooltip));
    // Its own look: neither the numbered look it had while being read, nor a waiting tile's.
    const QImage no_preview = painted_tile(model, 2);
    // The no-preview look differs from the look the tile had while its file was being read.
    QVERIFY(no_preview != while_read);
    model.start_batch({"a", "b", "c"}, 1);
    // It also differs from a waiting tile at the same row after a new batch.
    QVERIFY(no_preview != painted_tile(model, 2));
}

void GalleryModelTest::tiles_speak_for_themselves() {
    GalleryModel model;
    // The third prompt holds markup so that the tooltip's escaping can be checked.
    model.start_batch({"a red fox", "a blue bird", "<b>bold</b> & <img src=x>"}, 1);
    QTemporaryDir dir;
    model.finish_image(
        saved(1, 1, write_file(dir, QStringLiteral("image_001.png"), png_of({8, 8}))));
    model.finish_image(failed(2, 1, "The service refused the prompt."));
    const auto text = [&](int row, int role) { return model.index(row).data(role).toString(); };
    QCOMPARE(text(0, Qt::AccessibleTextRole), QStringLiteral("Image 1 of 3, saved"));
    QCOMPARE(text(1, Qt::AccessibleTextRole),
             QStringLiteral("Image 2 of 3, failed: The service refused the prompt."));
    QCOMPARE(text(2, Qt::AccessibleTextRole), QStringLiteral("Image 3 of 3, waiting"));
    QCOMPARE(text(0, Qt::ToolTipRole), QStringLiteral("a red fox"));
    QCOMPARE(text(1, Qt::AccessibleDescriptionRole),
             QStringLiteral("The service refused the prompt."));
    QCOMPARE(text(0, Qt::AccessibleDescriptionRole), QStringLiteral("a red fox"));
    // The failed tile's tooltip gives the error and its prompt.
    QCOMPARE(text(1, Qt::ToolTipRole),
             QStringLiteral("Failed: The service refused the prompt.\n\na blue bird"));
    // Markup in a prompt is shown as the characters typed.
    const QString markup = text(2, Qt::ToolTipRole);
    // Markup characters come back escaped as entities, so a rich-text tooltip shows them as typed.
    QVERIFY(markup.contains(QStringLiteral("&lt;b&gt;bold&lt;/b&gt; &amp; &lt;img src=x&gt;")));
    QVERIFY(!markup.contains(QStringLiteral("<img")));
}

void GalleryModelTest::long_prompts_are_cut_on_a_character_boundary() {
    // Text of up to 200 units is returned unchanged, including text of exactly 200.
    QCOMPARE(elide_text(QStringLiteral("short"), 200), QStringLiteral("short"));
    const QString exact(200, QLatin1Char('x'));
    QCOMPARE(elide_text(exact, 200), exact);
    const QString cut = elide_text(QString(300, QLatin1Char('y')), 200);
    // 300 characters are cut to 200 units in all, the ellipsis included.
    QCOMPARE(cut.size(), 200);
    QVERIFY(cut.endsWith(QStringLiteral("…")));
    // An emoji (two UTF-16 units) across the cut is dropped whole, never halved.
    const QString emoji = QString(198, QLatin1Char('z')) + QStringLiteral("🦊🦊🦊");
    const QString at_emoji = elide_text(emoji, 200);
    // The unit just before the ellipsis must not be a high surrogate left without its pair.
    QVERIFY(!at_emoji.at(at_emoji.size() - 2).isHighSurrogate());
    QVERIFY(at_emoji.endsWith(QStringLiteral("…")));
    GalleryModel model;
    model.start_batch({std::string(500, 'p')}, 1);
    // Tooltips use the same 200-unit cut for a 500-character prompt.
    QCOMPARE(model.index(0).data(Qt::ToolTipRole).toString().size(), 200);
}

QTEST_MAIN(GalleryModelTest)
#include "test_gallery_model.moc"
