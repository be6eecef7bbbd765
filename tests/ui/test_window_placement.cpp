// The window reopens where the user left it: the validity rule and the clamp against a
// 1920 x 1080 screen, the start-up placement from saved records, the debounced save after
// moves and resizes, and the save at close.

#include <QApplication>
#include <QPointer>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "core/settings/settings.h"
#include "core/text/text_encoding.h"
#include "ui/main_window.h"
#include "ui/style_sheets.h"
#include "ui/theme.h"
#include "ui/window_placement.h"
#include "window_fixture.h"

using orvanta::WindowGeometry;
using orvanta::test::WindowHarness;
using orvanta::ui::MainWindow;
using orvanta::ui::ScreenSize;

Q_DECLARE_METATYPE(WindowGeometry)

namespace {

// Every row of the validity table and every expected frame below is worked out against this size,
// which is why initTestCase refuses to run on a primary screen of any other size.
constexpr ScreenSize SCREEN{1920, 1080};

// Only a maximized record needs the fifth argument; the others default to a normal window.
WindowGeometry record(int width, int height, int x, int y, bool maximized = false) {
    return WindowGeometry{width, height, x, y, maximized};
}

// A fresh temporary home has no settings folder yet, so it is created first; the JSON is placed
// verbatim as the value of "window_geometry", which lets a row store a malformed record on
// purpose.
void save_record(const WindowHarness& harness, const std::string& json) {
    std::filesystem::create_directories(harness.settings_file().parent_path());
    orvanta::write_text(harness.settings_file(), R"({"window_geometry": )" + json + "}");
}

// Reads through a new SettingsService on the same home, so the result is what the window wrote to
// disk rather than anything held in memory; the credential store is a throwaway.
std::optional<WindowGeometry> saved_record(WindowHarness& harness) {
    orvanta::MemoryCredentialStore store;
    return orvanta::SettingsService(harness.home_path(), store).load_window_geometry();
}

}  // namespace

// Each test builds its own WindowHarness, so saved settings never carry over between tests.
class WindowPlacementTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void initTestCase();
    void validity_and_clamp_data();
    void validity_and_clamp();
    void start_up_placement_data();
    void start_up_placement();
    void a_burst_of_moves_is_saved_once_after_it_pauses();
    void widgets_inside_the_window_trigger_no_save();
    void closing_saves_the_final_placement_at_once();
    void a_window_at_the_top_left_corner_is_saved_as_maximized();
    void a_window_smaller_than_the_minimum_is_saved_at_the_minimum();

  private:
    // A shown window whose start-up placement has run.
    MainWindow* open_window(WindowHarness& harness);
};

void WindowPlacementTest::initTestCase() {
    orvanta::ui::install_font_substitutes();
    // Compares the primary screen with SCREEN, for the reason given there.
    QCOMPARE(QGuiApplication::primaryScreen()->size(), QSize(SCREEN.width, SCREEN.height));
}

void WindowPlacementTest::validity_and_clamp_data() {
    QTest::addColumn<WindowGeometry>("saved");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<WindowGeometry>("applied");

    // Used as the expected placement where the clamp is not checked: invalid rows and the
    // maximized row.
    const WindowGeometry none{};
    QTest::newRow("maximized, numbers ignored") << record(1, 1, -5000, 9000, true) << true << none;
    QTest::newRow("narrower than the minimum") << record(1000, 700, 0, 0) << false << none;
    QTest::newRow("lower than the minimum") << record(1200, 600, 0, 0) << false << none;
    QTest::newRow("wider than the screen") << record(2000, 800, 0, 0) << false << none;
    QTest::newRow("taller than the screen") << record(1200, 1100, 0, 0) << false << none;
    // 1200 wide at x = -600 leaves 600 px on the screen, enough to be valid, and the clamp pulls x
    // up to 0.
    QTest::newRow("600 px visible on the left")
        << record(1200, 800, -600, 100) << true << record(1200, 800, 0, 100);
    // At x = -700 only 500 px remain visible, below the threshold, so the record is rejected.
    QTest::newRow("500 px visible on the left") << record(1200, 800, -700, 100) << false << none;
    // x = 1300 leaves 1920 - 1300 = 620 px visible; the clamp moves x to 1920 - 1200 = 720 so the
    // whole width fits.
    QTest::newRow("620 px visible on the right")
        << record(1200, 800, 1300, 100) << true << record(1200, 800, 720, 100);
    QTest::newRow("420 px visible on the right") << record(1200, 800, 1500, 100) << false << none;
    // y = 800 leaves 1080 - 800 = 280 px of height visible, too little.
    QTest::newRow("280 px visible at the bottom") << record(1200, 800, 100, 800) << false << none;
    // 1100 x 650 at x = -550 shows 550 px across, and at y = 755 shows 1080 - 755 = 325 px down;
    // this boundary counts as valid, and the clamp gives x = 0 and y = 1080 - 650 = 430.
    QTest::newRow("exactly half the minimum visible")
        << record(1100, 650, -550, 1080 - 325) << true << record(1100, 650, 0, 430);
    QTest::newRow("fits as it is")
        << record(1300, 900, 200, 100) << true << record(1300, 900, 200, 100);
    QTest::newRow("screen-sized") << record(1920, 1080, 0, 0) << true << record(1920, 1080, 0, 0);
    // x plus the width would pass the int range if added directly; the rule must still answer
    // invalid rather than wrap around to a small value.
    QTest::newRow("far outside does not overflow")
        << record(1200, 800, 2147483000, 100) << false << none;
}

void WindowPlacementTest::validity_and_clamp() {
    QFETCH(WindowGeometry, saved);
    QFETCH(bool, valid);
    QFETCH(WindowGeometry, applied);

    QCOMPARE(orvanta::ui::is_geometry_valid(saved, SCREEN), valid);
    // A maximized record's numbers are ignored, so the clamp is only compared for valid records of
    // a normal window.
    if (valid && !saved.maximized) {
        QCOMPARE(orvanta::ui::clamp_geometry_to_screen(saved, SCREEN), applied);
    }
}

// The caller owns the returned window. If it is never exposed, it is returned anyway and the
// caller's later checks fail.
MainWindow* WindowPlacementTest::open_window(WindowHarness& harness) {
    auto* window = new MainWindow(harness.services());
    window->show();
    if (!QTest::qWaitForWindowExposed(window)) {
        return window;
    }
    // The start-up placement runs on the event loop's first turn.
    QCoreApplication::processEvents();
    return window;
}

// The frame column is only read for rows that expect a normal window; maximized rows leave it
// empty.
void WindowPlacementTest::start_up_placement_data() {
    QTest::addColumn<QString>("saved");
    QTest::addColumn<bool>("maximized");
    QTest::addColumn<QRect>("frame");

    // No record, a maximized one, one under the minimum width and one with a non-numeric width all
    // end in the same maximized start.
    QTest::newRow("nothing saved") << QString() << true << QRect();
    QTest::newRow("saved maximized")
        << R"({"width": 1200, "height": 800, "x": 10, "y": 10, "maximized": true})" << true
        << QRect();
    QTest::newRow("too narrow") << R"({"width": 1000, "height": 700, "x": 10, "y": 10})" << true
                                << QRect();
    QTest::newRow("malformed") << R"({"width": "wide", "height": 700, "x": 10, "y": 10})" << true
                               << QRect();
    // The same numbers as the clamp row for 620 px visible on the right: x goes from 1300 to 720.
    QTest::newRow("valid, pulled onto the screen")
        << R"({"width": 1200, "height": 800, "x": 1300, "y": 100, "maximized": false})" << false
        << QRect(720, 100, 1200, 800);
    QTest::newRow("valid as it is") << R"({"width": 1250, "height": 700, "x": 100, "y": 60})"
                                    << false << QRect(100, 60, 1250, 700);
}

void WindowPlacementTest::start_up_placement() {
    QFETCH(QString, saved);
    QFETCH(bool, maximized);
    QFETCH(QRect, frame);

    WindowHarness harness;
    if (!saved.isEmpty()) {
        save_record(harness, saved.toStdString());
    }
    std::unique_ptr<MainWindow> window(open_window(harness));
    if (maximized) {
        // Either the maximized state flag or a window pinned at or past the top-left corner
        // passes; the next check then requires that it fill the screen.
        QTRY_VERIFY(window->windowState().testFlag(Qt::WindowMaximized) ||
                    (window->x() <= 0 && window->y() <= 0));
        QTRY_COMPARE(window->size(), QSize(SCREEN.width, SCREEN.height));
    } else {
        QVERIFY(!window->windowState().testFlag(Qt::WindowMaximized));
        QTRY_COMPARE(QRect(window->pos(), window->size()), frame);
    }
}

void WindowPlacementTest::a_burst_of_moves_is_saved_once_after_it_pauses() {
    WindowHarness harness;
    save_record(harness, R"({"width": 1200, "height": 800, "x": 100, "y": 100})");
    std::unique_ptr<MainWindow> window(open_window(harness));
    // Waits for the start-up placement to reach the saved position before any moves are made.
    QTRY_COMPARE(window->pos(), QPoint(100, 100));
    QSignalSpy saves(window.get(), &MainWindow::geometry_saved);
    auto* timer = window->findChild<QTimer*>(QStringLiteral("geometry_save_job"));
    QVERIFY(timer != nullptr);
    QCOMPARE(timer->interval(), MainWindow::GEOMETRY_SAVE_DELAY_MS);
    // Lets any save started by the start-up placement run out, then clears the spy so that only
    // the burst below is counted.
    QTRY_VERIFY(!timer->isActive());
    saves.clear();

    // Five moves step x from 120 to 100 + 20 * 5 = 200 at y = 120; each one restarts the delay
    // before it can fire.
    for (int step = 1; step <= 5; ++step) {
        window->move(100 + 20 * step, 120);
        QCoreApplication::processEvents();
    }
    window->resize(1250, 820);
    QCoreApplication::processEvents();
    // The resize lands inside the same burst: the timer is still running and nothing has been
    // saved yet.
    QVERIFY(timer->isActive());
    QCOMPARE(saves.count(), 0);

    // Allows five delays for the single save; the record must carry the last move and the last
    // size together.
    QVERIFY(saves.wait(MainWindow::GEOMETRY_SAVE_DELAY_MS * 5));
    QCOMPARE(saves.count(), 1);
    QCOMPARE(saved_record(harness), std::optional(WindowGeometry{1250, 820, 200, 120, false}));
    QVERIFY(!timer->isActive());
}

void WindowPlacementTest::widgets_inside_the_window_trigger_no_save() {
    WindowHarness harness;
    save_record(harness, R"({"width": 1200, "height": 800, "x": 100, "y": 100})");
    std::unique_ptr<MainWindow> window(open_window(harness));
    auto* timer = window->findChild<QTimer*>(QStringLiteral("geometry_save_job"));
    QTRY_VERIFY(!timer->isActive());

    // The events are sent to a child widget only and do not move the window itself; the save timer
    // must react to the window's own moves and resizes, not to those of its children.
    QResizeEvent resize(QSize(10, 10), window->body->size());
    QCoreApplication::sendEvent(window->body, &resize);
    QMoveEvent move(QPoint(3, 3), window->body->pos());
    QCoreApplication::sendEvent(window->body, &move);
    QVERIFY(!timer->isActive());
}

void WindowPlacementTest::closing_saves_the_final_placement_at_once() {
    // Otherwise closing the only window would quit the application and end the run before the
    // remaining tests.
    QApplication::setQuitOnLastWindowClosed(false);
    WindowHarness harness;
    save_record(harness, R"({"width": 1200, "height": 800, "x": 100, "y": 100})");
    // A QPointer rather than a unique_ptr, because the window is expected to be destroyed once it
    // is closed, which is checked at the end.
    QPointer<MainWindow> window = open_window(harness);
    QTRY_COMPARE(window->pos(), QPoint(100, 100));
    QSignalSpy saves(window.data(), &MainWindow::geometry_saved);
    window->move(300, 200);
    QCoreApplication::processEvents();

    // Closed within the pause: one save, at close, with the final placement.
    QVERIFY(window->close());
    // Counted straight after close returns, with no waiting, so the save at close happens before
    // the timer's delay has passed.
    QCOMPARE(saves.count(), 1);
    QCOMPARE(saved_record(harness), std::optional(WindowGeometry{1200, 800, 300, 200, false}));
    QTRY_VERIFY(window.isNull());
}

void WindowPlacementTest::a_window_at_the_top_left_corner_is_saved_as_maximized() {
    WindowHarness harness;
    save_record(harness, R"({"width": 1200, "height": 800, "x": 100, "y": 100})");
    std::unique_ptr<MainWindow> window(open_window(harness));
    QTRY_COMPARE(window->pos(), QPoint(100, 100));
    QSignalSpy saves(window.get(), &MainWindow::geometry_saved);
    // A normal window moved to (0, 0) is expected to be stored with its maximized flag set.
    window->move(0, 0);
    QVERIFY(saves.wait(MainWindow::GEOMETRY_SAVE_DELAY_MS * 5));
    const auto saved = saved_record(harness);
    QVERIFY(saved.has_value());
    QVERIFY(saved->maximized);
}

void WindowPlacementTest::a_window_smaller_than_the_minimum_is_saved_at_the_minimum() {
    WindowHarness harness;
    save_record(harness, R"({"width": 1200, "height": 800, "x": 100, "y": 100})");
    std::unique_ptr<MainWindow> window(open_window(harness));
    QTRY_COMPARE(window->pos(), QPoint(100, 100));
    QSignalSpy saves(window.get(), &MainWindow::geometry_saved);
    // What a minimized window may report.
    window->setMinimumSize(1, 1);
    window->resize(160, 30);
    QVERIFY(saves.wait(MainWindow::GEOMETRY_SAVE_DELAY_MS * 5));
    // The saved size is raised to the theme minimum while the position stays at 100, 100.
    QCOMPARE(saved_record(harness),
             std::optional(WindowGeometry{orvanta::theme::MIN_WIDTH, orvanta::theme::MIN_HEIGHT,
                                          100, 100, false}));
}

QTEST_MAIN(WindowPlacementTest)
#include "test_window_placement.moc"
