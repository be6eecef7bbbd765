#pragma once

#include <QWidget>

class QAbstractItemModel;

namespace orvanta::ui {

class GallerySection;

// The gallery in a window of its own, for a main window too small to show it beside the
// settings. Resizable; closing it only hides it.
class PreviewWindow : public QWidget {
    Q_OBJECT
  public:
    static constexpr int DEFAULT_WIDTH = 760;
    static constexpr int DEFAULT_HEIGHT = 520;

    PreviewWindow(QWidget* owner, QAbstractItemModel* model);

    GallerySection* section = nullptr;
};

}  // namespace orvanta::ui
