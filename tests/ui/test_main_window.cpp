/*
 * Exercises the main window's pure sizing rules and its live layout under QtTest. Table-driven
 * cases check body_column_widths and logo_display_size as plain functions. The other cases build a
 * real MainWindow through FramedWindow, which writes a settings file into the harness home before
 * construction so that start-up placement finds a known saved geometry. Those cases then show the
 * window and rely on QTRY polling, because column minimums, the repoll timer and deferred deletion
 * only settle after the event loop has run.
 */
#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "core/text/text_encoding.h"
#include "ui/body_columns.h"
#include "ui/components/header.h"
#include "ui/components/prompt_input.h"
#include "ui/components/settings_panel.h"
#include "ui/main_window.h"
#include "ui/style_sheets.h"
#include "ui/theme.h"
#include "window_fixture.h"

using orvanta::ui::body_column_widths;
using orvanta::ui::HeaderLogo;
using orvanta::ui::logo_display_size;
using orvanta::ui::MainWindow;
namespace theme = orvanta::theme;

namespace {

// A window on a temporary home whose saved placement is an ordinary 1300 x 800 window, so
// the start-up placement (run here) leaves the size to the test.
struct FramedWindow {
    // The settings file must exist before MainWindow is constructed, since start-up placement runs
    // in the constructor. processEvents then lets any work the constructor queued run before the
    // test starts resizing.
    FramedWindow() {
        std::filesystem::create_directories(harness.settings_file().parent_path());
        orvanta::write_text(harness.settings_file(),
                            R"({"window_geometry": {"width": 1300, "height": 800, "x": 40,
                                "y": 40, "maximized": false}})");
        window = new MainWindow(harness.services());
        QCoreApplication::processEvents();
    }
    // window is a QPointer, so if something else already deleted the window this deletes null,
    // which does nothing. The destructor body runs before members are destroyed, so the window
    // goes before the harness it was built from.
    ~FramedWindow() { delete window.data(); }
    MainWindow* operator->() const { return window; }
    MainWindow& operator*() const { return *window; }

    // Declared before window, so it is constructed first and outlives the window; the constructor
    // body relies on its services and settings path.
    orvanta::test::WindowHarness harness;
    QPointer<MainWindow> window;
};

}  // namespace

class MainWindowTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    // QtTest runs this once before any test function, so every case measures text with the same
    // substituted fonts.
    void initTestCase() { orvanta::ui::install_font_substitutes(); }

    void column_rule_data();
    void column_rule();
    void logo_display_size_keeps_aspect_data();
    void logo_display_size_keeps_aspect();
    void logo_tiles_show_the_asset_at_seven_eighths();

    void title_header_and_panels_in_their_slots();
    void columns_wait_for_a_real_width_then_follow_it();
    void window_can_shrink_after_growing();
    void close_destroys_the_window();
};

// The expected values follow from taking an 8 px gap off the total, giving the left column 28% of
// the rest (truncated) and the right the remainder: 1000 − 8 = 992, 992 × 0.28 = 277.76 → 277, and
// 992 − 277 = 715.
void MainWindowTest::column_rule_data() {
    QTest::addColumn<int>("total");
    QTest::addColumn<bool>("has_width");
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("right");

    QTest::newRow("1000 px") << 1000 << true << 277 << 715;
    // A total of 2 still counts as laid out. The gap exceeds it, so both widths clamp to 0 instead
    // of going negative.
    QTest::newRow("narrowest real width") << 2 << true << 0 << 0;
    QTest::newRow("gap swallows everything") << 8 << true << 0 << 0;
    QTest::newRow("one pixel left over") << 9 << true << 0 << 1;
    QTest::newRow("window at minimum width") << 1056 << true << 293 << 755;
    QTest::newRow("exact split") << 108 << true << 28 << 72;
    // Totals of 1 or below mean the body has not been given a width yet, so the rule returns no
    // value at all.
    QTest::newRow("not laid out: 1") << 1 << false << 0 << 0;
    QTest::newRow("not laid out: 0") << 0 << false << 0 << 0;
    QTest::newRow("not laid out: negative") << -5 << false << 0 << 0;
}

void MainWindowTest::column_rule() {
    QFETCH(int, total);
    QFETCH(bool, has_width);
    QFETCH(int, left);
    QFETCH(int, right);

    const auto columns = body_column_widths(total);
    QCOMPARE(columns.has_value(), has_width);
    // Widths are compared only when a value exists, because dereferencing an empty optional would
    // be undefined.
    if (columns) {
        QCOMPARE(columns->left, left);
        QCOMPARE(columns->right, right);
    }
}

// The logo's longer side fills seven eighths of the tile, and the shorter side keeps the image's
// aspect, truncated but never below 1 px. For example, 80 × 7/8 = 70, so 400 × 200 becomes 70 ×
// 35; a tile of 81 gives 70.875 → 70, so 300 × 100 becomes 70 × 23.
void MainWindowTest::logo_display_size_keeps_aspect_data() {
    QTest::addColumn<int>("tile");
    QTest::addColumn<QSize>("image");
    QTest::addColumn<QSize>("shown");

    QTest::newRow("wide logo") << 80 << QSize(400, 200) << QSize(70, 35);
    QTest::newRow("tall logo") << 80 << QSize(200, 400) << QSize(35, 70);
    QTest::newRow("hair-thin logo keeps 1 px") << 80 << QSize(1, 1000) << QSize(1, 70);
    QTest::newRow("hair-flat logo keeps 1 px") << 80 << QSize(1000, 1) << QSize(70, 1);
    // Small images are scaled up to the display size rather than left at their natural size.
    QTest::newRow("square, upscaled") << 80 << QSize(16, 16) << QSize(70, 70);
    QTest::newRow("default tile") << theme::LOGO_SIZE << QSize(512, 512) << QSize(136, 136);
    QTest::newRow("odd tile truncates") << 81 << QSize(300, 100) << QSize(70, 23);
}

void MainWindowTest::logo_display_size_keeps_aspect() {
    QFETCH(int, tile);
    QFETCH(QSize, image);
    QFETCH(QSize, shown);
    QCOMPARE(logo_display_size(tile, image), shown);
}

void MainWindowTest::logo_tiles_show_the_asset_at_seven_eighths() {
    // The repository's own logo is square.
    HeaderLogo header_tile(nullptr, theme::HEADER_LOGO_SIZE);
    // HEADER_LOGO_SIZE gives an 80 px tile, and 80 × 7/8 = 70 for the square asset.
    QCOMPARE(header_tile.size(), QSize(80, 80));
    QCOMPARE(header_tile.display_size(), QSize(70, 70));

    HeaderLogo default_tile(nullptr);
    QCOMPARE(default_tile.tile_size(), theme::LOGO_SIZE);
    QCOMPARE(default_tile.display_size(), QSize(136, 136));

    // The image sits in the middle of the tile.
    default_tile.show();
    // The child label's geometry reflects the tile's layout only once the tile is shown and
    // exposed.
    QVERIFY(QTest::qWaitForWindowExposed(&default_tile));
    // The image label is found by object name, so renaming it inside HeaderLogo breaks this
    // lookup.
    auto* image = default_tile.findChild<QLabel*>(QStringLiteral("header_logo_image"));
    QVERIFY(image != nullptr);
    QVERIFY(!image->pixmap().isNull());
    QCOMPARE(image->geometry().center(), default_tile.rect().center());
}

void MainWindowTest::title_header_and_panels_in_their_slots() {
    FramedWindow framed;
    MainWindow& window = *framed;
    QCOMPARE(window.windowTitle(), QString::fromUtf8("Orvanta — AI Image Pack Generator"));
    QCOMPARE(window.minimumSize(), QSize(theme::MIN_WIDTH, theme::MIN_HEIGHT));
    QCOMPARE(window.header->title_label->text(), QStringLiteral("Orvanta"));
    QCOMPARE(window.header->subtitle_label->text(),
             QStringLiteral("Generate dozens of AI images in one click."));
    QCOMPARE(window.header->title_label->font().pixelSize(), theme::FONT_TITLE.pixel_size);
    QVERIFY(window.header->title_label->font().bold());
    QCOMPARE(window.header->logo->tile_size(), theme::HEADER_LOGO_SIZE);

    // The settings panel fills the right-hand slot, the prompt editor the left panel.
    QCOMPARE(window.body_layout->itemAtPosition(0, 1)->widget(), window.settings_panel);
    QCOMPARE(window.left_panel_layout->itemAtPosition(0, 0)->widget(), window.prompt_input);

    // Layout geometry is final only once the window is shown and exposed, so sizes are checked
    // after qWaitForWindowExposed.
    window.resize(1300, 800);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.header->height(), theme::HEADER_HEIGHT);
    QCOMPARE(window.content->geometry().width(), window.width());
    QCOMPARE(window.header->geometry().left(), theme::PADDING_X);
    QCOMPARE(window.header->geometry().top(), theme::PADDING_Y);
    QCOMPARE(window.body->geometry().top(),
             theme::PADDING_Y + theme::HEADER_HEIGHT + theme::HEADER_BOTTOM_GAP);
    QCOMPARE(window.body->width(), 1300 - 2 * theme::PADDING_X);
    // QRect::bottom() is top + height − 1, hence the extra −1 below the bottom padding.
    QCOMPARE(window.body->geometry().bottom(), 800 - theme::PADDING_Y - 1);

    // The left panel is drawn in the surface colour, on the dark window background.
    const QImage shot = window.grab().toImage();
    // A point in the panel's padding, beside the prompt editor.
    const QPoint panel_inside = window.left_panel->mapTo(
        &window, QPoint(theme::PANEL_PADDING / 2, window.left_panel->height() / 2));
    QCOMPARE(shot.pixelColor(panel_inside), QColor(theme::BG_SURFACE));
    // The window corner, outside the padded header and body, shows the bare window background.
    QCOMPARE(shot.pixelColor(5, 5), QColor(theme::BG_DARK));
}

void MainWindowTest::columns_wait_for_a_real_width_then_follow_it() {
    FramedWindow framed;
    MainWindow& window = *framed;
    // The timer is found by object name. It is how the window retries the column rule until the
    // body has a usable width.
    auto* repoll = window.findChild<QTimer*>(QStringLiteral("body_column_repoll"));
    QVERIFY(repoll != nullptr);

    // Not shown: the body has no real width, so the rule keeps polling and changes nothing.
    QTRY_VERIFY(repoll->isActive());
    QCOMPARE(repoll->interval(), 10);
    QSignalSpy polls(repoll, &QTimer::timeout);
    // Waiting for several timeouts shows that the timer keeps firing while the rule has no width,
    // rather than stopping after one attempt.
    QTRY_VERIFY(polls.count() >= 3);
    // Column minimums stay at Qt's default of 0 while no width is known.
    QCOMPARE(window.body_layout->columnMinimumWidth(0), 0);
    QCOMPARE(window.body_layout->columnMinimumWidth(1), 0);
    QVERIFY(repoll->isActive());

    // Wide enough that the prompt editor's own minimum width stays below its share.
    window.resize(1400, 700);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const auto expected = body_column_widths(window.body->width());
    QVERIFY(expected.has_value());
    // QTRY is needed because the minimums may be applied only after further event processing, not
    // at the moment show() returns.
    QTRY_COMPARE(window.body_layout->columnMinimumWidth(0), expected->left);
    QCOMPARE(window.body_layout->columnMinimumWidth(1), expected->right);
    QCOMPARE(window.body_layout->columnStretch(0), theme::PROMPT_COLUMN_WEIGHT);
    QCOMPARE(window.body_layout->columnStretch(1), theme::SETTINGS_COLUMN_WEIGHT);
    // Once a real width has been applied, the repoll timer stops.
    QTRY_VERIFY(!repoll->isActive());

    // The left panel takes exactly the left share, the gap separates it from the settings
    // panel.
    QTRY_COMPARE(window.left_panel->width(), expected->left);
    QCOMPARE(window.settings_panel->width(), expected->right);
    // x() is relative to the body, so the settings panel begins after the left share plus the
    // layout's column gap.
    QCOMPARE(window.settings_panel->x(), expected->left + theme::COLUMN_GAP);

    // A resize of the body recomputes the minimums.
    window.resize(1600, 700);
    // The body tracks the window minus padding on both sides: 1600 − 2 × PADDING_X.
    QTRY_COMPARE(window.body->width(), 1600 - 2 * theme::PADDING_X);
    const auto wider = body_column_widths(window.body->width());
    QTRY_COMPARE(window.body_layout->columnMinimumWidth(0), wider->left);
    QCOMPARE(window.body_layout->columnMinimumWidth(1), wider->right);

    // Notifications from other widgets change nothing.
    window.body_layout->setColumnMinimumWidth(0, 5);
    QResizeEvent resize(QSize(10, 10), window.header->size());
    QCoreApplication::sendEvent(window.header, &resize);
    QShowEvent show;
    QCoreApplication::sendEvent(window.left_panel, &show);
    QCOMPARE(window.body_layout->columnMinimumWidth(0), 5);
}

void MainWindowTest::window_can_shrink_after_growing() {
    FramedWindow framed;
    MainWindow& window = *framed;
    window.resize(1700, 800);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_COMPARE(window.body_layout->columnMinimumWidth(0),
                 body_column_widths(1700 - 2 * theme::PADDING_X)->left);

    // The column minimums follow the body; they never pin the window at its old width.
    window.resize(theme::MIN_WIDTH, theme::MIN_HEIGHT);
    QTRY_COMPARE(window.width(), theme::MIN_WIDTH);
    QTRY_COMPARE(window.body->width(), theme::MIN_WIDTH - 2 * theme::PADDING_X);
    QTRY_COMPARE(window.body_layout->columnMinimumWidth(0),
                 body_column_widths(theme::MIN_WIDTH - 2 * theme::PADDING_X)->left);
    // The columns leave the window's own minimum size unchanged.
    QCOMPARE(window.minimumSize(), QSize(theme::MIN_WIDTH, theme::MIN_HEIGHT));
}

void MainWindowTest::close_destroys_the_window() {
    // Without this, closing the only window would make QApplication quit and end the test run.
    QApplication::setQuitOnLastWindowClosed(false);
    orvanta::test::WindowHarness harness;
    // QPointer nulls itself when the window is destroyed, which is what the final check observes.
    QPointer<MainWindow> window = new MainWindow(harness.services());
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QVERIFY(window->close());
    // Destruction may happen later through the event loop, so the check polls rather than testing
    // once.
    QTRY_VERIFY(window.isNull());
}

// Generates main(). The moc include below is needed because the Q_OBJECT class is declared in this
// .cpp.
QTEST_MAIN(MainWindowTest)
#include "test_main_window.moc"
