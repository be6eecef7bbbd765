/*
 * Gives the header logo at its shown size, either from a pre-scaled copy file or by decoding and
 * scaling the logo itself. load_logo_picture reads the logo bytes and digests them. It then tries
 * the copy named for the tile size and pixel density beside the logo, and falls back to decode
 * plus logo_display_size and scale_logo when read_logo_copy refuses that file. store_logo_copies
 * makes those files with the same functions. Each file holds magic, digest, display size, pixel
 * size, format, bytes per line and raw pixels, written and read in that order.
 */
#include "ui/logo_picture.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>

#include <QBuffer>
#include <QCryptographicHash>
#include <QDataStream>
#include <QFile>
#include <QImageReader>

namespace orvanta::ui {

namespace {

// First in a copy file, and the stream version it is written with.
constexpr quint32 COPY_MAGIC = 0x4F4C4731;  // "OLG1"
// A fixed stream version keeps the encoding of QString and QSize the same for the writer and the
// reader.
constexpr QDataStream::Version COPY_STREAM_VERSION = QDataStream::Qt_6_0;

// UTF-16 on both sides carries non-ASCII path characters across between std::filesystem and Qt.
QString path_text(const std::filesystem::path& p) {
    return QString::fromStdU16String(p.u16string());
}

std::filesystem::path path_of(const QString& text) {
    return std::filesystem::path(text.toStdU16String());
}

[[noreturn]] void fail_to_load(const std::filesystem::path& file, const QString& reason) {
    throw std::runtime_error("Cannot load the logo image " + path_text(file).toStdString() + ": " +
                             reason.toStdString());
}

QByteArray read_whole_file(const std::filesystem::path& file) {
    QFile in(path_text(file));
    if (!in.open(QIODevice::ReadOnly)) {
        fail_to_load(file, in.errorString());
    }
    return in.readAll();
}

// Decodes the same bytes that were digested, so a copy's digest and the decoded picture come from
// one read of the file.
QImage decode(const std::filesystem::path& file, const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    QImage image = reader.read();
    // A null or zero-sized result throws with the reader's own error text.
    if (image.isNull() || image.width() <= 0 || image.height() <= 0) {
        fail_to_load(file, reader.errorString());
    }
    return image;
}

}  // namespace

QSize logo_display_size(int tile_size, QSize image_size) {
    // For example, tile 80 gives max_side 70; a 512 x 256 image gets ratio 70/512 and shows at 70
    // x 35. The callers here pass only decoded images, whose sides decode has checked are
    // positive.
    const int max_side = static_cast<int>(tile_size * 0.875);
    const double ratio = std::min(static_cast<double>(max_side) / image_size.width(),
                                  static_cast<double>(max_side) / image_size.height());
    // Keeps very thin images visible: 512 x 2 in tile 80 gives a height of about 0.27, which
    // becomes 1.
    return {std::max(1, static_cast<int>(image_size.width() * ratio)),
            std::max(1, static_cast<int>(image_size.height() * ratio))};
}

// The aspect ratio is already in display_size, so ignoring it here scales to exactly those sides;
// 70 x 70 at density 2 gives 140 x 140 pixels.
QImage scale_logo(const QImage& image, QSize display_size, qreal device_pixel_ratio) {
    return image.scaled(display_size * device_pixel_ratio, Qt::IgnoreAspectRatio,
                        Qt::SmoothTransformation);
}

QString logo_digest(const QByteArray& logo_file_bytes) {
    // Only tells logos apart, so the fastest digest at hand does.
    return QString::fromLatin1(
        QCryptographicHash::hash(logo_file_bytes, QCryptographicHash::Md5).toHex());
}

QString logo_copy_name(int tile_size, qreal device_pixel_ratio) {
    return QStringLiteral("logo-%1px@%2x.pixels").arg(tile_size).arg(device_pixel_ratio);
}

bool save_logo_copy(const std::filesystem::path& file, const QString& digest,
                    const LogoPicture& picture) {
    QFile out(path_text(file));
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return false;
    }
    const QImage& image = picture.pixels;
    QDataStream stream(&out);
    stream.setVersion(COPY_STREAM_VERSION);
    // This field order must match the reads in read_logo_copy. bytesPerLine is stored so that the
    // reader can check the stride its own QImage gets.
    stream << COPY_MAGIC << digest << picture.display_size << image.size()
           << static_cast<qint32>(image.format()) << static_cast<qint64>(image.bytesPerLine())
           << QByteArray(reinterpret_cast<const char*>(image.constBits()),
                         static_cast<qsizetype>(image.sizeInBytes()));
    // Failure is reported as false, not thrown; store_logo_copies turns it into an exception.
    return stream.status() == QDataStream::Ok && out.flush();
}

std::optional<LogoPicture> read_logo_copy(const std::filesystem::path& file,
                                          const QString& digest) {
    QFile in(path_text(file));
    if (!in.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    QDataStream stream(&in);
    stream.setVersion(COPY_STREAM_VERSION);
    quint32 magic = 0;
    QString made_from;
    // Magic and digest are checked first, so a foreign file, or a copy made from another logo, is
    // dropped before the pixels are read.
    stream >> magic >> made_from;
    if (stream.status() != QDataStream::Ok || magic != COPY_MAGIC || made_from != digest) {
        return std::nullopt;
    }
    QSize display_size;
    QSize size;
    qint32 format = 0;
    qint64 bytes_per_line = 0;
    QByteArray bits;
    stream >> display_size >> size >> format >> bytes_per_line >> bits;
    // The format is range-checked before the cast to QImage::Format.
    if (stream.status() != QDataStream::Ok || display_size.isEmpty() || size.isEmpty() ||
        format <= QImage::Format_Invalid || format >= QImage::NImageFormats) {
        return std::nullopt;
    }
    QImage image(size, static_cast<QImage::Format>(format));
    // The pixels are copied raw, so both the stride and the total size must equal what this image
    // allocated. Any difference returns nothing, and the caller decodes instead.
    if (image.isNull() || image.bytesPerLine() != bytes_per_line ||
        image.sizeInBytes() != bits.size()) {
        return std::nullopt;
    }
    std::memcpy(image.bits(), bits.constData(), static_cast<std::size_t>(bits.size()));
    return LogoPicture{display_size, std::move(image)};
}

LogoPicture load_logo_picture(const std::filesystem::path& logo_file, int tile_size,
                              qreal device_pixel_ratio) {
    const QByteArray bytes = read_whole_file(logo_file);
    // A missing, stale or unreadable copy yields nullopt here rather than an error. Only a missing
    // logo file or a failed decode throws.
    const auto copy = read_logo_copy(
        logo_file.parent_path() / path_of(logo_copy_name(tile_size, device_pixel_ratio)),
        logo_digest(bytes));
    if (copy) {
        return *copy;
    }
    const QImage image = decode(logo_file, bytes);
    const QSize shown = logo_display_size(tile_size, image.size());
    return {shown, scale_logo(image, shown, device_pixel_ratio)};
}

std::vector<std::filesystem::path> store_logo_copies(const std::filesystem::path& logo_file,
                                                     const std::filesystem::path& folder,
                                                     int tile_size,
                                                     std::initializer_list<qreal> ratios) {
    // Decodes once and scales once per density, all with one display size. If a write fails, the
    // throw comes after the earlier copies are already on disk.
    const QByteArray bytes = read_whole_file(logo_file);
    const QImage image = decode(logo_file, bytes);
    const QSize shown = logo_display_size(tile_size, image.size());
    std::vector<std::filesystem::path> stored;
    for (const qreal ratio : ratios) {
        const std::filesystem::path target = folder / path_of(logo_copy_name(tile_size, ratio));
        if (!save_logo_copy(target, logo_digest(bytes), {shown, scale_logo(image, shown, ratio)})) {
            throw std::runtime_error("Cannot write " + target.string());
        }
        stored.push_back(target);
    }
    return stored;
}

}  // namespace orvanta::ui
