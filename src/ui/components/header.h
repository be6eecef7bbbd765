#pragma once

#include <optional>

#include <QFrame>
#include <QImage>
#include <QPixmap>
#include <QSize>

#include "ui/logo_picture.h"

class QLabel;

namespace orvanta::ui {

// The square, rounded logo tile. Throws std::runtime_error when assets/logo.png is missing or
// cannot be decoded: the window has no fallback for its logo.
class HeaderLogo : public QFrame {
    Q_OBJECT
  public:
    explicit HeaderLogo(QWidget* parent, std::optional<int> logo_size = std::nullopt);
    // The tile showing a given image instead of assets/logo.png; `image` must not be null.
    HeaderLogo(QWidget* parent, const QImage& image, std::optional<int> logo_size = std::nullopt);

    int tile_size() const { return _size; }
    QSize display_size() const { return _display_size; }

  private:
    void _build_tile();
    void _show(QSize display_size, const QImage& pixels, qreal device_pixel_ratio);

    int _size;
    QSize _display_size;
    QPixmap _photo;
    QLabel* _label = nullptr;
};

// The bar at the top of the window: logo tile, the application's name and a one-line pitch.
class HeaderSection : public QFrame {
    Q_OBJECT
  public:
    explicit HeaderSection(QWidget* parent);

    // Compact: as tall as the logo, without the room under it.
    void set_compact(bool compact);

    QFrame* row = nullptr;
    HeaderLogo* logo = nullptr;
    QFrame* text_block = nullptr;
    QLabel* title_label = nullptr;
    QLabel* subtitle_label = nullptr;
};

}  // namespace orvanta::ui
