/*
 * Checks the header's logo tile and the stored copies kept beside a logo file. HeaderLogo is built
 * from a marked image whose red right column and green bottom row would show any cropping or
 * padding in the pixmap it displays. Copies made by store_logo_copies or save_logo_copy are keyed
 * by logo_digest of the logo file's bytes. load_logo_picture is expected to return a matching
 * copy's pixels, to decode and scale the logo when no copy matches, and to throw
 * std::runtime_error whenever the logo itself cannot be read. Whole-image comparisons go through
 * as_shown, so both sides are in the same pixel format.
 */
#include <filesystem>
#include <stdexcept>

#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

#include "ui/components/header.h"
#include "ui/logo_picture.h"
#include "ui/resources.h"
#include "ui/style_sheets.h"
#include "ui/theme.h"

namespace fs = std::filesystem;

using orvanta::ui::HeaderLogo;

namespace {

// An opaque image: blue, with a red right column and a green bottom row, so that a cut-off or
// unfilled edge of the shown logo is visible in its corner pixels.
QImage marked_image(QSize size) {
    // Every pixel is painted, so every alpha starts at 255. The red column and green row are drawn
    // over the blue, and the green row is drawn last, so the bottom-right corner is green.
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::blue);
    QPainter painter(&image);
    painter.fillRect(size.width() - 1, 0, 1, size.height(), Qt::red);
    painter.fillRect(0, size.height() - 1, size.width(), 1, Qt::green);
    return image;
}

// As a pixmap holds them (premultiplied), so that images that show the same compare equal.
QImage as_shown(const QImage& image) {
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// What the tile shows when it decodes and scales the logo itself.
QImage decoded_and_scaled(const fs::path& logo, int tile, qreal ratio) {
    // Decodes the logo file directly and scales it to logo_display_size for this tile and density.
    // The result is the reference picture that stored copies and loaded pictures must equal.
    const QImage image(QString::fromStdString(logo.string()));
    return as_shown(
        orvanta::ui::scale_logo(image, orvanta::ui::logo_display_size(tile, image.size()), ratio));
}

QByteArray read_bytes(const fs::path& file) {
    QFile in(QString::fromStdString(file.string()));
    // A file that cannot be opened gives an empty array instead of failing here.
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

// A folder with a logo.png of its own, and nothing else at first.
class LogoFolder {
  public:
    // Saves the logo at once, so logo() names an existing file from construction on.
    explicit LogoFolder(const QImage& logo) { save(logo); }
    fs::path logo() const { return fs::path(_dir.path().toStdString()) / "logo.png"; }
    // Stored copies are written here, beside logo.png.
    fs::path folder() const { return logo().parent_path(); }
    void save(const QImage& image) const {
        QVERIFY(image.save(QString::fromStdString(logo().string()), "PNG"));
    }

  private:
    // QTemporaryDir removes the folder and everything written into it when the LogoFolder is
    // destroyed, so each test starts from a fresh folder.
    QTemporaryDir _dir;
};

}  // namespace

class HeaderTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    // Runs once, before any test function.
    void initTestCase() { orvanta::ui::install_font_substitutes(); }

    void logo_is_shown_at_exactly_its_display_size_data();
    void logo_is_shown_at_exactly_its_display_size();

    void stored_copies_show_what_decoding_shows_data();
    void stored_copies_show_what_decoding_shows();
    void the_build_stores_the_header_logo_copies();
    void a_copy_made_from_this_logo_is_read_instead_of_decoding();
    void a_copy_that_does_not_match_is_ignored_data();
    void a_copy_that_does_not_match_is_ignored();
    void a_logo_that_is_missing_or_broken_fails_whatever_copies_exist();
};

// The expected sizes keep the image's proportions inside the bound the tile leaves, rounded down.
// For example, 256x100 under a 200 tile gives a width of 175 and a height of 100*175/256 ≈ 68.4,
// kept as 68. Likewise 80x2 under 80 gives 70 by 1.75, kept as 1.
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

    // The widget keeps the full tile size, while the picture inside it has only the display size.
    HeaderLogo logo(nullptr, marked_image(image), tile);
    QCOMPARE(logo.size(), QSize(tile, tile));
    QCOMPARE(logo.display_size(), shown);

    // Found by its object name, so renaming that child breaks this lookup.
    auto* label = logo.findChild<QLabel*>(QStringLiteral("header_logo_image"));
    QVERIFY(label != nullptr);
    const QPixmap pixmap = label->pixmap();
    // deviceIndependentSize divides by the pixmap's device pixel ratio, so the check holds at any
    // screen density.
    QCOMPARE(pixmap.deviceIndependentSize().toSize(), shown);
    QCOMPARE(label->size(), shown);

    // The image fills the whole display size, to its last column and row.
    const QImage drawn = pixmap.toImage();
    const int right = drawn.width() - 1;
    const int bottom = drawn.height() - 1;
    // Opaque corners mean no transparent margin was left at the right or at the bottom.
    QCOMPARE(drawn.pixelColor(right, 0).alpha(), 255);
    QCOMPARE(drawn.pixelColor(0, bottom).alpha(), 255);
    // With two rows or fewer, row 0 lies on or next to the green bottom row, so red is checked
    // only on taller displays. The green check likewise needs room on both axes.
    if (shown.height() > 2) {
        QVERIFY2(drawn.pixelColor(right, 0).red() > 0, "the right edge is shown");
    }
    if (shown.width() > 2 && shown.height() > 2) {
        QVERIFY2(drawn.pixelColor(0, bottom).green() > 0, "the bottom edge is shown");
    }
}

void HeaderTest::stored_copies_show_what_decoding_shows_data() {
    QTest::addColumn<QSize>("image");
    QTest::addColumn<qreal>("ratio");

    QTest::newRow("square, 1x") << QSize(512, 512) << 1.0;
    QTest::newRow("square, 2x") << QSize(512, 512) << 2.0;
    QTest::newRow("wide, 2x") << QSize(300, 120) << 2.0;
    QTest::newRow("small, upscaled, 1.25x") << QSize(16, 16) << 1.25;
}

void HeaderTest::stored_copies_show_what_decoding_shows() {
    QFETCH(QSize, image);
    QFETCH(qreal, ratio);
    // Translucent edges, which a copy must keep exactly.
    QImage logo = marked_image(image);
    // A translucent band (alpha 37 of 255) over the left third. Any loss in premultiplication or
    // storage would change these pixels.
    QPainter(&logo).fillRect(0, 0, image.width() / 3, image.height(), QColor(200, 40, 90, 37));
    LogoFolder folder(logo);
    const int tile = orvanta::theme::HEADER_LOGO_SIZE;

    // One density is asked for, so exactly one copy file is expected back.
    const auto stored =
        orvanta::ui::store_logo_copies(folder.logo(), folder.folder(), tile, {ratio});
    QCOMPARE(stored.size(), std::size_t{1});
    // The copy must be accepted under the digest of the logo's current bytes.
    QVERIFY(orvanta::ui::read_logo_copy(stored.front(),
                                        orvanta::ui::logo_digest(read_bytes(folder.logo())))
                .has_value());
    // With the copy present, loading must give the same display size and the same pixels as
    // decoding would.
    const auto picture = orvanta::ui::load_logo_picture(folder.logo(), tile, ratio);
    QCOMPARE(picture.display_size, orvanta::ui::logo_display_size(tile, image));
    QCOMPARE(as_shown(picture.pixels), decoded_and_scaled(folder.logo(), tile, ratio));
}

void HeaderTest::the_build_stores_the_header_logo_copies() {
    // The window's own logo has its copies beside it, for single and double density, and they
    // give the same picture as decoding the logo.
    const fs::path logo = orvanta::asset_path("assets/logo.png");
    // Digest of the shipped logo's bytes, so a copy written for a different logo.png fails
    // read_logo_copy here.
    const QString digest = orvanta::ui::logo_digest(read_bytes(logo));
    const int tile = orvanta::theme::HEADER_LOGO_SIZE;
    for (const qreal ratio : {1.0, 2.0}) {
        // Copy names depend only on tile and ratio, so the test finds them without listing the
        // folder.
        const fs::path copy =
            logo.parent_path() / orvanta::ui::logo_copy_name(tile, ratio).toStdString();
        const auto stored = orvanta::ui::read_logo_copy(copy, digest);
        QVERIFY2(stored.has_value(), copy.string().c_str());
        QCOMPARE(as_shown(stored->pixels), decoded_and_scaled(logo, tile, ratio));
        // Loading must agree with the copy too, so the window shows exactly what was stored.
        QCOMPARE(as_shown(orvanta::ui::load_logo_picture(logo, tile, ratio).pixels),
                 as_shown(stored->pixels));
    }
}

void HeaderTest::a_copy_made_from_this_logo_is_read_instead_of_decoding() {
    LogoFolder folder(marked_image(QSize(200, 200)));
    // A copy with the logo's own digest but other pixels: what the tile shows is the copy.
    QImage yellow(70, 70, QImage::Format_ARGB32_Premultiplied);
    yellow.fill(Qt::yellow);
    // Written under the logo's own digest for tile 80 at 1x. That tile's display size is 70x70, as
    // in the square row above.
    QVERIFY(orvanta::ui::save_logo_copy(
        folder.folder() / orvanta::ui::logo_copy_name(80, 1.0).toStdString(),
        orvanta::ui::logo_digest(read_bytes(folder.logo())), {QSize(70, 70), yellow}));

    const auto picture = orvanta::ui::load_logo_picture(folder.logo(), 80, 1.0);
    QCOMPARE(picture.display_size, QSize(70, 70));
    // (35,35) is the middle of the 70x70 copy. The logo has no yellow, so this colour can only
    // come from the copy.
    QCOMPARE(picture.pixels.pixelColor(35, 35), QColor(Qt::yellow));
    // Another density has no copy here: decoded.
    QCOMPARE(orvanta::ui::load_logo_picture(folder.logo(), 80, 2.0).pixels.pixelColor(70, 70),
             QColor(Qt::blue));
}

void HeaderTest::a_copy_that_does_not_match_is_ignored_data() {
    QTest::addColumn<bool>("other_logo");
    QTest::addColumn<QByteArray>("damage");

    QTest::newRow("made from another logo") << true << QByteArray();
    QTest::newRow("cut short") << false << QByteArray("cut");
    QTest::newRow("not a copy at all") << false << QByteArray("not a copy");
}

void HeaderTest::a_copy_that_does_not_match_is_ignored() {
    QFETCH(bool, other_logo);
    QFETCH(QByteArray, damage);
    LogoFolder folder(marked_image(QSize(200, 200)));
    // Stored while the logo is still the blue image, so the copy holds blue.
    const auto stored = orvanta::ui::store_logo_copies(folder.logo(), folder.folder(), 80, {1.0});
    if (other_logo) {
        // Same size, other picture: the copy beside it is stale.
        QImage replaced(200, 200, QImage::Format_ARGB32);
        replaced.fill(Qt::magenta);
        // New bytes give logo.png a new digest, while the copy's name, taken from tile and ratio,
        // still fits the request.
        folder.save(replaced);
    }
    if (damage == "cut") {
        // Cuts the last 100 bytes from the stored copy.
        fs::resize_file(stored.front(), fs::file_size(stored.front()) - 100);
    } else if (!damage.isEmpty()) {
        // Replaces the whole copy with a short text.
        QFile file(QString::fromStdString(stored.front().string()));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(damage);
    }

    // Either colour is what decoding the current logo shows, so a pass means the copy was passed
    // over.
    const QColor expected = other_logo ? QColor(Qt::magenta) : QColor(Qt::blue);
    const auto picture = orvanta::ui::load_logo_picture(folder.logo(), 80, 1.0);
    QCOMPARE(picture.pixels.pixelColor(35, 35), expected);
    // The decoded result is still the 70x70 display size at 1x.
    QCOMPARE(picture.pixels.size(), QSize(70, 70));
}

void HeaderTest::a_logo_that_is_missing_or_broken_fails_whatever_copies_exist() {
    LogoFolder folder(marked_image(QSize(200, 200)));
    // A valid copy for tile 80 at 1x exists before the logo is broken.
    orvanta::ui::store_logo_copies(folder.logo(), folder.folder(), 80, {1.0});
    QFile broken(QString::fromStdString(folder.logo().string()));
    QVERIFY(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
    broken.write("not an image");
    broken.close();
    // The logo's bytes no longer match the copy's digest, and the text cannot be decoded, so
    // loading throws.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                             orvanta::ui::load_logo_picture(folder.logo(), 80, 1.0));

    // With the file gone there are no bytes to digest, and loading still throws instead of using
    // the copy.
    fs::remove(folder.logo());
    QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                             orvanta::ui::load_logo_picture(folder.logo(), 80, 1.0));
}

// QTEST_MAIN creates the application object and runs each private slot. The .moc include is needed
// because the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(HeaderTest)
#include "test_header.moc"
