#pragma once

// The header logo at the size it is shown. The logo is drawn large (512 x 512) and shown at
// 70 x 70: decoding the large image and scaling it down cost more at start-up than the rest of
// the header together. So the build also stores the logo already scaled for the header's tile,
// at single and double pixel density, each copy marked with a digest of the logo it was made
// from; the window reads such a copy when it was made from the logo beside it, and only
// otherwise decodes and scales the logo itself. Both ways give the same pixels: the build
// scales with the same function, and a copy holds the scaled pixels as they are in memory, so
// reading it needs no image decoder at all (not even the search for image format plug-ins
// that the first decoded image costs).

#include <filesystem>
#include <initializer_list>
#include <optional>
#include <vector>

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

namespace orvanta::ui {

// Size at which an image is shown in a square logo tile of `tile_size` pixels: the longer
// side becomes 7/8 of the tile, the aspect ratio holds, and no side drops below 1 px.
QSize logo_display_size(int tile_size, QSize image_size);

// `image` scaled to exactly `display_size` times the pixel density: sharp on high-density
// screens, and with the sides the display size gives (fitting again would lose a pixel on one
// side through rounding).
QImage scale_logo(const QImage& image, QSize display_size, qreal device_pixel_ratio);

struct LogoPicture {
    QSize display_size;
    QImage pixels;  // display_size times the pixel density
};

// Tells one logo file from another.
QString logo_digest(const QByteArray& logo_file_bytes);

// The name of the copy for a tile of `tile_size` at a pixel density, beside the logo.
QString logo_copy_name(int tile_size, qreal device_pixel_ratio);

// A copy file: the digest of the logo it was made from, then the picture's pixels as they are
// in memory (so it is read back only on a machine like the one that wrote it: the build's).
bool save_logo_copy(const std::filesystem::path& file, const QString& digest,
                    const LogoPicture& picture);
// The picture in a copy file, if the file is one and was made from the logo `digest` names.
std::optional<LogoPicture> read_logo_copy(const std::filesystem::path& file, const QString& digest);

// The logo in `logo_file` as the tile of `tile_size` shows it at `device_pixel_ratio`: from
// the copy beside it when there is one made from this very file, else decoded and scaled.
// Throws std::runtime_error when `logo_file` is missing or does not decode.
LogoPicture load_logo_picture(const std::filesystem::path& logo_file, int tile_size,
                              qreal device_pixel_ratio);

// Stores the copies of `logo_file` for a tile of `tile_size` at each pixel density in
// `folder` (the build's copy of the assets), and returns their paths. Throws
// std::runtime_error when the logo does not decode or a copy cannot be written.
std::vector<std::filesystem::path> store_logo_copies(const std::filesystem::path& logo_file,
                                                     const std::filesystem::path& folder,
                                                     int tile_size,
                                                     std::initializer_list<qreal> ratios);

}  // namespace orvanta::ui
