#include <QLabel>
#include <QPainter>
#include <QTest>

#include "theme.h"
#include "ui/components/header.h"
#include "ui/style_sheets.h"

using orvanta::ui::HeaderLogo;

namespace {

// An opaque image: blue, with a red right column and a green bottom row, so that a cut-off or
// unfilled edge of the shown logo is visible in its corner pixels.
QImage marked_image(QSize size) {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::blue);
    QPainter painter(&image);
    painter.fillRect(size.width() - 1, 0, 1, size.height(), Qt::red);
    painter.fillRect(0, size.height() - 1, size.width(), 1, Qt::green);
    return image;
}

}  // namespace

class HeaderTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void initTestCase() { orvanta::ui::install_font_substitutes(); }

    void logo_is_shown_at_exactly_its_display_size_data();
    void logo_is_shown_at_exactly_its_display_size();
};

void HeaderTest::logo_is_shown_at_exactly_its_display_size_data() {
    QTest::addColumn<int>("tile");
    QTest::addColumn<QSize>("image");
    QTest::addColumn<QSize>("shown");

    QTest::newRow("wide, large tile") << 200 << QSize(256, 100) << QSize(175, 68);
    QTest::newRow("hair-flat") << 80 << QSize(80, 2) << QSize(70, 1);
    QTest::newRow("tall") << 80 << QSize(100, 256) << QSize(27, 70);
    QTest::newRow("square") << 80 << QSize(512, 512) << QSize(70, 70);
    QTest::newRow("square, upscaled")
        << orvanta::theme::LOGO_SIZE << QSize(16, 16) << QSize(136, 136);
}

void HeaderTest::logo_is_shown_at_exactly_its_display_size() {
    QFETCH(int, tile);
    QFETCH(QSize, image);
    QFETCH(QSize, shown);

    HeaderLogo logo(nullptr, marked_image(image), tile);
    QCOMPARE(logo.size(), QSize(tile, tile));
    QCOMPARE(logo.display_size(), shown);

    auto* label = logo.findChild<QLabel*>(QStringLiteral("header_logo_image"));
    QVERIFY(label != nullptr);
    const QPixmap pixmap = label->pixmap();
    QCOMPARE(pixmap.deviceIndependentSize().toSize(), shown);
    QCOMPARE(label->size(), shown);

    // The image fills the whole display size, to its last column and row.
    const QImage drawn = pixmap.toImage();
    const int right = drawn.width() - 1;
    const int bottom = drawn.height() - 1;
    QCOMPARE(drawn.pixelColor(right, 0).alpha(), 255);
    QCOMPARE(drawn.pixelColor(0, bottom).alpha(), 255);
    if (shown.height() > 2) {
        QVERIFY2(drawn.pixelColor(right, 0).red() > 0, "the right edge is shown");
    }
    if (shown.width() > 2 && shown.height() > 2) {
        QVERIFY2(drawn.pixelColor(0, bottom).green() > 0, "the bottom edge is shown");
    }
}

QTEST_MAIN(HeaderTest)
#include "test_header.moc"
