#pragma once

#include <optional>

#include <QFrame>
#include <QImage>
#include <QPixmap>
#include <QSize>

class QLabel;

namespace orvanta::ui {

// Size at which an image is shown in a square logo tile of `tile_size` pixels: the longer
// side becomes 7/8 of the tile, the aspect ratio holds, and no side drops below 1 px.
QSize logo_display_size(int tile_size, QSize image_size);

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

    QFrame* row = nullptr;
    HeaderLogo* logo = nullptr;
    QFrame* text_block = nullptr;
    QLabel* title_label = nullptr;
    QLabel* subtitle_label = nullptr;
};

}  // namespace orvanta::ui
