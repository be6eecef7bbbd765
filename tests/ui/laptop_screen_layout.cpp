// The window maximized on a laptop screen: every control shows without scrolling, and the
// layout is tightened only where the full one would not show the whole form. Run twice (see
// CMakeLists.txt): on a 1366 x 768 screen, and on the part of it a desktop leaves to a maximized
// window's contents under a 40 px task bar and a 30 px title bar (1366 x 698). A picture of
// each is saved under the build folder's artifacts.

#include <QApplication>
#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "ui/components/create_button.h"
#include "ui/components/header.h"
#include "ui/components/prompt_input.h"
#include "ui/components/settings_panel.h"
#include "ui/components/variations.h"
#include "ui/main_window.h"
#include "ui/style_sheets.h"
#include "ui/theme.h"
#include "window_fixture.h"

using orvanta::test::WindowHarness;
using orvanta::ui::MainWindow;
namespace theme = orvanta::theme;

namespace {

// Every widget of the form that shows, in the form's own coordinates.
QList<QWidget*> shown_form_widgets(const orvanta::ui::SettingsPanel* panel) {
    QList<QWidget*> shown;
    for (QWidget* widget : panel->form->findChildren<QWidget*>()) {
        if (widget->isVisibleTo(panel->form) && widget->width() > 0 && widget->height() > 0) {
            shown << widget;
        }
    }
    return shown;
}

QRect rect_in(const QWidget* widget, const QWidget* ancestor) {
    return {widget->mapTo(ancestor, QPoint(0, 0)), widget->size()};
}

// Where each control of the window is, for comparing two layouts.
QMap<QString, QRect> places(MainWindow& window) {
    QMap<QString, QRect> found;
    for (QWidget* widget : window.findChildren<QWidget*>()) {
        if (!widget->objectName().isEmpty() && widget->isVisible()) {
            found[widget->objectName()] = rect_in(widget, &window);
        }
    }
    return found;
}

}  // namespace

class LaptopScreenTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void initTestCase() { orvanta::ui::install_font_substitutes(); }
    void init() { harness = std::make_unique<WindowHarness>(); }
    void cleanup() {
        delete window;
        window = nullptr;
        harness.reset();
    }

    void maximized_shows_every_control_without_scrolling();
    void the_full_layout_stays_wherever_it_fits();

  private:
    void settle() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }
    int scroll_range() const {
        return window->settings_panel->form_scroll->verticalScrollBar()->maximum();
    }
    // The window is at `height` and the tightening it asks for has been applied.
    void resize_to(int height) {
        window->resize(1366, height);
        QTRY_COMPARE(window->height(), height);
        QTest::qWait(20);
        settle();
    }

    std::unique_ptr<WindowHarness> harness;
    MainWindow* window = nullptr;
};

void LaptopScreenTest::maximized_shows_every_control_without_scrolling() {
    window = new MainWindow(harness->services());
    window->showMaximized();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    const QRect screen = window->screen()->availableGeometry();
    QTRY_COMPARE(window->size(), screen.size());
    QTest::qWait(50);
    settle();

    auto* panel = window->settings_panel;
    QCOMPARE(scroll_range(), 0);
    QVERIFY(!panel->form_scroll->verticalScrollBar()->isVisible());
    QWidget* viewport = panel->form_scroll->viewport();
    QVERIFY(panel->form->height() <= viewport->height());
    const QList<QWidget*> controls = shown_form_widgets(panel);
    QVERIFY(controls.contains(panel->variations->image_options_button));
    for (QWidget* control : controls) {
        const QRect where = rect_in(control, viewport);
        QVERIFY2(viewport->rect().contains(where),
                 qPrintable(control->objectName() + QStringLiteral(" is cut off")));
    }
    // The footer, the prompt editor and the header are whole inside the window.
    for (QWidget* whole :
         {static_cast<QWidget*>(panel->create_button->button),
          static_cast<QWidget*>(panel->create_button->status_label),
          static_cast<QWidget*>(window->prompt_input), static_cast<QWidget*>(window->header)}) {
        QVERIFY2(window->rect().contains(rect_in(whole, window)),
                 qPrintable(whole->objectName() + QStringLiteral(" is cut off")));
    }

    const QString folder = QStringLiteral(ORVANTA_SCREENSHOT_DIR);
    QVERIFY(QDir().mkpath(folder));
    const QString file =
        folder + QStringLiteral("/laptop_%1x%2.png").arg(window->width()).arg(window->height());
    QVERIFY2(window->grab().save(file), qPrintable(file));
}

void LaptopScreenTest::the_full_layout_stays_wherever_it_fits() {
    window = new MainWindow(harness->services());
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    resize_to(900);
    auto* panel = window->settings_panel;
    QVERIFY(!panel->is_compact());
    const QMap<QString, QRect> full = places(*window);
    // The least height at which the full layout shows the whole form.
    const int fits = 900 - panel->form_room();
    QVERIFY2(fits > 650 && fits < 900, qPrintable(QString::number(fits)));

    // Down to that height nothing but the form's spare room changes.
    resize_to(fits);
    QVERIFY(!panel->is_compact());
    QCOMPARE(scroll_range(), 0);
    QCOMPARE(window->header->height(), theme::HEADER_HEIGHT);
    QCOMPARE(window->body->geometry().top(),
             theme::PADDING_Y + theme::HEADER_HEIGHT + theme::HEADER_BOTTOM_GAP);
    // The header and the form's controls keep their places; below them the footer and the
    // left column follow the window's bottom edge, as they always did.
    int compared = 0;
    for (auto it = full.begin(); it != full.end(); ++it) {
        QWidget* widget = window->findChild<QWidget*>(it.key());
        if (widget != nullptr && widget != panel->form &&
            (panel->form->isAncestorOf(widget) || window->header->isAncestorOf(widget))) {
            QCOMPARE(rect_in(widget, window), it.value());
            ++compared;
        }
    }
    QVERIFY(compared > 20);

    // One pixel less and the layout tightens, with the whole form still in view.
    resize_to(fits - 1);
    QVERIFY(panel->is_compact());
    QCOMPARE(scroll_range(), 0);
    QCOMPARE(window->header->height(), theme::COMPACT_HEADER_HEIGHT);
    QCOMPARE(window->body->geometry().top(),
             theme::COMPACT_PADDING_Y + theme::COMPACT_HEADER_HEIGHT + theme::HEADER_BOTTOM_GAP);
    QVERIFY(panel->form_room() >= 0);

    // Tall again: exactly the full layout.
    resize_to(900);
    QVERIFY(!panel->is_compact());
    QCOMPARE(places(*window), full);
}

QTEST_MAIN(LaptopScreenTest)
#include "laptop_screen_layout.moc"
