/*
 * Qt Test suite for CreateButtonSection, checking its button text, enabled state and face colour
 * through the generate, complete and restore operations, the click callback, the animated progress
 * bar and its fill geometry, the status text and dot, and the texts given to screen readers. Each
 * test gets a fresh section in a 500x200 host window that init builds and cleanup deletes, so
 * nothing carries over between tests. Tests that need a settled bar call animate_progress_to with
 * the extra arguments 1 and 0 and read the result at once, relying on that call reaching its
 * target before it returns. Animated cases instead poll until animation_pending turns false, and
 * pixel checks grab widgets into images.
 */
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include "ui/components/create_button.h"
#include "ui/style_sheets.h"
#include "ui/theme.h"

using orvanta::ui::COMPLETED_TEXT;
using orvanta::ui::CreateButtonSection;
using orvanta::ui::DEFAULT_TEXT;
using orvanta::ui::GENERATING_TEXT;
namespace theme = orvanta::theme;

namespace {

// Colour of the button's face, sampled left of the centred text, away from border and corners.
QColor face_color(QPushButton* button) {
    // grab renders the button into a pixmap; the pixel is taken at x 24 on the middle row, so the
    // button must be wider than 24 pixels.
    const QImage image = button->grab().toImage();
    return image.pixelColor(24, image.height() / 2);
}

// Collapses runs of equal neighbours to one entry, so a label drawn by several ticks in a row
// counts once; repeats that are not adjacent stay, e.g. 3%, 3%, 6%, 3% gives 3%, 6%, 3%.
QStringList distinct_in_order(const QStringList& texts) {
    QStringList out;
    for (const QString& t : texts) {
        if (out.isEmpty() || out.last() != t) {
            out << t;
        }
    }
    return out;
}

}  // namespace

// QTest runs the private slots as tests in declaration order, calling init before and cleanup
// after each one.
class CreateButtonTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    // Runs once, before the first test and its init.
    void initTestCase() { orvanta::ui::install_font_substitutes(); }
    void init();
    void cleanup();

    void starts_disabled_at_zero_and_ready();
    void looks_follow_the_operations();
    void face_colours_of_each_look();
    void press_gives_feedback_only_when_enabled();
    void click_reaches_callback_only_when_enabled();
    // QTest calls this _data slot to build the rows, then runs the slot below once per row.
    void progress_ends_on_rounded_percent_data();
    void progress_ends_on_rounded_percent();
    void animation_shows_every_step_in_order();
    void animating_to_shown_value_starts_no_timer();
    void reset_cancels_running_animation();
    void new_target_restarts_from_shown_value();
    void fill_follows_value_and_track_width();
    void narrow_fill_stays_inside_the_round_track_end();
    void status_sets_text_and_dot();
    void status_text_is_shown_as_written_data();
    void status_text_is_shown_as_written();
    void long_status_never_widens_the_window();
    void texts_reach_screen_readers();

  private:
    // Owns section through Qt parenting; a new one is made for every test.
    QWidget* host = nullptr;
    CreateButtonSection* section = nullptr;
    // Counts calls of the callback given to the section, reset to zero in init.
    int clicks = 0;
};

void CreateButtonTest::init() {
    clicks = 0;
    host = new QWidget;
    host->resize(500, 200);
    // The callback only increments clicks, so the click tests can see exactly how many presses got
    // through.
    section = new CreateButtonSection(host, [this] { ++clicks; });
    section->setGeometry(10, 10, 480, 160);
    host->show();
    // Waiting for exposure lets grabs and synthetic mouse events reach a shown window; a failure
    // here fails the current test.
    QVERIFY(QTest::qWaitForWindowExposed(host));
}

void CreateButtonTest::cleanup() {
    // Deleting the host also deletes the section, its child; both pointers are then cleared so
    // nothing dangles into the next test.
    delete host;
    host = nullptr;
    section = nullptr;
}

void CreateButtonTest::starts_disabled_at_zero_and_ready() {
    QCOMPARE(section->button->text(), DEFAULT_TEXT);
    QCOMPARE(section->button->accessibleName(), DEFAULT_TEXT);
    QCOMPARE(section->button->objectName(), QStringLiteral("create_pack_button"));
    QVERIFY(!section->is_enabled());
    QVERIFY(!section->button->isEnabled());
    QCOMPARE(section->progress_label->text(), QStringLiteral("0%"));
    QVERIFY(!section->progress_fill->isVisible());
    QCOMPARE(section->status_label->text(), QStringLiteral("Ready"));
    QCOMPARE(section->status_dot->property("dot_color").toString(),
             QString::fromLatin1(theme::STATUS_DOT_READY));
    QVERIFY(!section->animation_pending());
}

void CreateButtonTest::looks_follow_the_operations() {
    section->set_enabled(true);
    QVERIFY(section->is_enabled());
    QVERIFY(section->button->isEnabled());
    QCOMPARE(section->button->text(), DEFAULT_TEXT);

    section->set_generating();
    QVERIFY(!section->is_enabled());
    QVERIFY(!section->button->isEnabled());
    QCOMPARE(section->button->text(), GENERATING_TEXT);

    // The button text shows current over total, here 3/8, and the accessible name follows it.
    section->set_generating_progress(3, 8);
    QCOMPARE(section->button->text(), QStringLiteral("Generating image 3/8..."));
    QCOMPARE(section->button->accessibleName(), QStringLiteral("Generating image 3/8..."));
    QVERIFY(!section->button->isEnabled());

    section->set_completed();
    QCOMPARE(section->button->text(), COMPLETED_TEXT);
    QVERIFY(!section->is_enabled());

    // Back to the default text, but the disabled look stays until enabled again.
    section->restore_default();
    QCOMPARE(section->button->text(), DEFAULT_TEXT);
    QVERIFY(!section->button->isEnabled());
    QCOMPARE(section->button_fill(), QString::fromLatin1(theme::ACCENT_DISABLED));

    // Disabling keeps whatever text is showing.
    section->set_generating_progress(1, 2);
    section->set_enabled(false);
    QCOMPARE(section->button->text(), QStringLiteral("Generating image 1/2..."));

    section->set_enabled(true);
    QCOMPARE(section->button->text(), DEFAULT_TEXT);
    QCOMPARE(section->button_fill(), QString::fromLatin1(theme::ACCENT));
}

void CreateButtonTest::face_colours_of_each_look() {
    section->set_enabled(true);
    // Point (2, 2) of the host lies outside the section placed at (10, 10), so the button is not
    // hovered; QTRY polls because the hover state follows event delivery.
    QTest::mouseMove(host, QPoint(2, 2));
    QTRY_VERIFY(!section->button->underMouse());
    QCOMPARE(face_color(section->button), QColor(theme::ACCENT));

    QTest::mouseMove(section->button, section->button->rect().center());
    QTRY_VERIFY(section->button->underMouse());
    QCOMPARE(face_color(section->button), QColor(theme::ACCENT_HOVER));

    // Disabled: the same face whether hovered or not.
    section->set_generating();
    QCOMPARE(face_color(section->button), QColor(theme::ACCENT_DISABLED));
    // Clearing WA_UnderMouse drops the hover state without moving the mouse, so the second grab
    // shows the unhovered disabled face.
    section->button->setAttribute(Qt::WA_UnderMouse, false);
    QCOMPARE(face_color(section->button), QColor(theme::ACCENT_DISABLED));
}

void CreateButtonTest::press_gives_feedback_only_when_enabled() {
    section->set_enabled(true);
    const QPoint centre = section->button->rect().center();

    QTest::mousePress(section->button, Qt::LeftButton, {}, centre);
    QCOMPARE(section->button_fill(), QString::fromLatin1(theme::ACCENT_PRESSED));
    QCOMPARE(face_color(section->button), QColor(theme::ACCENT_PRESSED));

    QTest::mouseRelease(section->button, Qt::LeftButton, {}, centre);
    QCOMPARE(section->button_fill(), QString::fromLatin1(theme::ACCENT));
    // Same trick after the release, so the grab shows plain ACCENT and not the hover colour.
    section->button->setAttribute(Qt::WA_UnderMouse, false);
    QCOMPARE(face_color(section->button), QColor(theme::ACCENT));

    // Only the primary button gives feedback.
    QTest::mousePress(section->button, Qt::RightButton, {}, centre);
    QCOMPARE(section->button_fill(), QString::fromLatin1(theme::ACCENT));
    QTest::mouseRelease(section->button, Qt::RightButton, {}, centre);

    // Once disabled, a left press and release leave the disabled fill in place.
    section->set_enabled(false);
    QTest::mousePress(section->button, Qt::LeftButton, {}, centre);
    QCOMPARE(section->button_fill(), QString::fromLatin1(theme::ACCENT_DISABLED));
    QCOMPARE(face_color(section->button), QColor(theme::ACCENT_DISABLED));
    QTest::mouseRelease(section->button, Qt::LeftButton, {}, centre);
    QCOMPARE(section->button_fill(), QString::fromLatin1(theme::ACCENT_DISABLED));
}

void CreateButtonTest::click_reaches_callback_only_when_enabled() {
    // The section starts disabled, so this click must not reach the callback.
    QTest::mouseClick(section->button, Qt::LeftButton);
    QCOMPARE(clicks, 0);

    section->set_enabled(true);
    QTest::mouseClick(section->button, Qt::LeftButton);
    QCOMPARE(clicks, 1);

    section->set_generating();
    QTest::mouseClick(section->button, Qt::LeftButton);
    QCOMPARE(clicks, 1);

    // The keyboard works as well while enabled.
    section->set_enabled(true);
    section->button->setFocus();
    // Space on a focused QPushButton clicks it, which reaches the same callback.
    QTest::keyClick(section->button, Qt::Key_Space);
    QCOMPARE(clicks, 2);
}

void CreateButtonTest::progress_ends_on_rounded_percent_data() {
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("total");
    QTest::addColumn<QString>("label");
    QTest::addColumn<double>("value");

    // The label is the percentage rounded half to even: 12.5 gives 12% and 37.5 gives 38%,
    // likewise 62.5 gives 62% and 87.5 gives 88%; current above total clamps to 1.0, and a total
    // of zero or less gives 0.0.
    QTest::newRow("1 of 8, tie to even down") << 1 << 8 << "12%" << 0.125;
    QTest::newRow("3 of 8, tie to even up") << 3 << 8 << "38%" << 0.375;
    QTest::newRow("5 of 8") << 5 << 8 << "62%" << 0.625;
    QTest::newRow("7 of 8") << 7 << 8 << "88%" << 0.875;
    QTest::newRow("1 of 3") << 1 << 3 << "33%" << 1.0 / 3.0;
    QTest::newRow("2 of 3") << 2 << 3 << "67%" << 2.0 / 3.0;
    QTest::newRow("all done") << 4 << 4 << "100%" << 1.0;
    QTest::newRow("more than total is clamped") << 9 << 4 << "100%" << 1.0;
    QTest::newRow("zero total goes to zero") << 3 << 0 << "0%" << 0.0;
    QTest::newRow("negative total goes to zero") << 3 << -2 << "0%" << 0.0;
}

void CreateButtonTest::progress_ends_on_rounded_percent() {
    QFETCH(int, current);
    QFETCH(int, total);
    QFETCH(QString, label);
    QFETCH(double, value);

    // Start away from the target so that every row really animates.
    section->animate_progress_to(value > 0.5 ? 0.0 : 1.0, 1, 0);
    section->set_progress(current, total);
    // QTRY_VERIFY keeps processing events until the animation reports it has finished or the
    // timeout expires.
    QTRY_VERIFY(!section->animation_pending());
    QCOMPARE(section->progress_label->text(), label);
    QCOMPARE(section->progress_value(), value);
}

void CreateButtonTest::animation_shows_every_step_in_order() {
    QStringList labels;
    // Records the label text at each progress_rendered emission, giving the sequence of drawn
    // steps.
    connect(section, &CreateButtonSection::progress_rendered, this,
            [&] { labels << section->progress_label->text(); });

    // Without the extra arguments the bar moves over timer ticks.
    section->animate_progress_to(0.5);
    // The first step is drawn within the call itself.
    QCOMPARE(labels, QStringList{QStringLiteral("3%")});
    QVERIFY(section->animation_pending());

    QTRY_VERIFY(!section->animation_pending());
    // The list matches sixteen equal steps of 0.5 / 16 = 0.03125, each rounded half to even: 12.5
    // gives 12%, 37.5 gives 38%.
    const QStringList expected = {"3%",  "6%",  "9%",  "12%", "16%", "19%", "22%", "25%",
                                  "28%", "31%", "34%", "38%", "41%", "44%", "47%", "50%"};
    QCOMPARE(distinct_in_order(labels), expected);
    QCOMPARE(section->progress_value(), 0.5);
}

void CreateButtonTest::animating_to_shown_value_starts_no_timer() {
    // Settles the bar at 0.25 before the spy exists, so the spy counts only the next call.
    section->animate_progress_to(0.25, 1, 0);
    QSignalSpy rendered(section, &CreateButtonSection::progress_rendered);

    // A target only 0.0005 from the shown value is drawn in a single render, with no timer, and
    // the value lands on it exactly.
    section->animate_progress_to(0.2505);
    QCOMPARE(rendered.count(), 1);
    QVERIFY(!section->animation_pending());
    QCOMPARE(section->progress_value(), 0.2505);

    // Out-of-range targets are clamped before the comparison.
    section->animate_progress_to(1.0, 1, 0);
    rendered.clear();
    section->animate_progress_to(7.5);
    QCOMPARE(rendered.count(), 1);
    QVERIFY(!section->animation_pending());
    QCOMPARE(section->progress_label->text(), QStringLiteral("100%"));
}

void CreateButtonTest::reset_cancels_running_animation() {
    QSignalSpy rendered(section, &CreateButtonSection::progress_rendered);
    section->animate_progress_to(1.0);
    // Three or more renders mean ticks have run, so the reset below hits an animation that is
    // under way.
    QTRY_VERIFY(rendered.count() >= 3);
    QVERIFY(section->animation_pending());

    section->reset_progress();
    QVERIFY(!section->animation_pending());
    QCOMPARE(section->progress_label->text(), QStringLiteral("0%"));
    QCOMPARE(section->progress_value(), 0.0);
    QVERIFY(!section->progress_fill->isVisible());

    // The pending tick was the only thing that could move the bar again, and it is gone.
    const int after_reset = rendered.count();
    // Any tick still queued would render again here and raise the count.
    QCoreApplication::processEvents();
    QCOMPARE(rendered.count(), after_reset);
    QCOMPARE(section->progress_label->text(), QStringLiteral("0%"));
}

void CreateButtonTest::new_target_restarts_from_shown_value() {
    QSignalSpy rendered(section, &CreateButtonSection::progress_rendered);
    section->animate_progress_to(1.0);
    // After four renders the shown value lies strictly between 0 and 1, as checked next.
    QTRY_VERIFY(rendered.count() >= 4);
    const double shown = section->progress_value();
    QVERIFY(shown > 0.0 && shown < 1.0);

    rendered.clear();
    section->animate_progress_to(0.0);
    QCOMPARE(rendered.count(), 1);
    // The first argument of the signal is the drawn value; the first step moves a sixteenth of the
    // way from the shown value to the new target, e.g. 0.25 gives 0.234375.
    QCOMPARE(rendered.at(0).at(0).toDouble(), shown - shown / 16.0);

    QTRY_VERIFY(!section->animation_pending());
    QCOMPARE(section->progress_value(), 0.0);
    QCOMPARE(section->progress_label->text(), QStringLiteral("0%"));
    // Every render stays below the value shown when retargeted, so the bar never goes back up
    // toward the old target.
    for (const auto& args : rendered) {
        QVERIFY(args.at(0).toDouble() < shown);
    }
}

void CreateButtonTest::fill_follows_value_and_track_width() {
    // The fill is half the track width with integer division, e.g. a 461-pixel track gives 230,
    // and it takes the full track height.
    section->animate_progress_to(0.5, 1, 0);
    const int track = section->progress_track->width();
    QVERIFY(track > 100);
    QCOMPARE(section->progress_fill->width(), track / 2);
    QCOMPARE(section->progress_fill->height(), section->progress_track->height());
    QVERIFY(section->progress_fill->isVisible());

    const QPoint label_centre = section->progress_label->geometry().center();
    // The percentage label's centre must sit within one pixel of the track's middle.
    QVERIFY(qAbs(label_centre.x() - track / 2) <= 1);

    // Narrowing the section by 100 pixels must shrink the track by exactly 100 once layout runs;
    // the fill and label then follow the new width.
    section->resize(section->width() - 100, section->height());
    QTRY_COMPARE(section->progress_track->width(), track - 100);
    QCOMPARE(section->progress_fill->width(), (track - 100) / 2);
    QVERIFY(qAbs(section->progress_label->geometry().center().x() - (track - 100) / 2) <= 1);
}

void CreateButtonTest::status_sets_text_and_dot() {
    const struct {
        const char* message;
        const char* dot;
    } cases[] = {
        {"Preparing...", theme::STATUS_DOT_INFO},
        {"Completed.", theme::STATUS_DOT_ACTIVE},
        {"\xE2\x9D\x8C Invalid API Key", theme::STATUS_DOT_WAITING},
        {"Ready", theme::STATUS_DOT_READY},
    };
    // Each message sets the label text, and its dot colour is checked both in the dot_color
    // property and in the dot's style sheet.
    for (const auto& c : cases) {
        const QString message = QString::fromUtf8(c.message);
        section->set_status(message);
        QCOMPARE(section->status_label->text(), message);
        QCOMPARE(section->status_dot->property("dot_color").toString(), QString::fromLatin1(c.dot));
        QVERIFY(section->status_dot->styleSheet().contains(QString::fromLatin1(c.dot)));
    }
}

void CreateButtonTest::narrow_fill_stays_inside_the_round_track_end() {
    const int track = section->progress_track->width();
    QVERIFY(track > 100);
    const QColor fill(theme::PROGRESS_FILL_COLOR);
    // The round end of the track has a radius of half the bar height.
    const int radius = theme::PROGRESS_BAR_HEIGHT / 2;

    // Fills narrower than the round end, then one just wide enough to round itself.
    for (const int wanted : {4, 10, 2 * radius - 1, 2 * radius + 4}) {
        // Aims half a pixel past wanted; the check expects the fill to come out exactly wanted
        // wide, e.g. 10.5 pixels of value gives 10.
        section->animate_progress_to((wanted + 0.5) / track, 1, 0);
        QCOMPARE(section->progress_fill->width(), wanted);
        const QImage bar = section->progress_track->grab().toImage();
        const int mid = bar.height() / 2;
        // The middle of the fill must show the fill colour, proving that something was drawn.
        QCOMPARE(bar.pixelColor(wanted / 2, mid), fill);
        // The corners lie outside the track's semicircle: no fill may show there.
        QVERIFY2(bar.pixelColor(0, 0) != fill, qPrintable(QString::number(wanted)));
        QVERIFY2(bar.pixelColor(1, bar.height() - 2) != fill, qPrintable(QString::number(wanted)));
    }
}

void CreateButtonTest::status_text_is_shown_as_written_data() {
    QTest::addColumn<QString>("message");
    // Each row carries tags or an entity that rich-text rendering would consume.
    QTest::newRow("html answer in an error") << "Unknown error. <html><b>Bad</b> Gateway</html>";
    QTest::newRow("markup in a prompt preview")
        << QString::fromUtf8("Prompt 2 failed (variation 1): Server error 500 — \"<i>fox</i>\"");
    QTest::newRow("image tag") << "<img src=\"file:///etc/hostname\"> Saving files...";
    QTest::newRow("escaped entity") << "Unknown error. a &lt; b";
}

void CreateButtonTest::status_text_is_shown_as_written() {
    QFETCH(QString, message);
    section->set_status(message);
    QCOMPARE(section->status_label->text(), message);
    // Drawn as plain text, tags and entities included, never interpreted as markup.
    const QLabel* label = section->status_label;
    // Markup rendering would drop the tags and draw a shorter string, so a size hint at least as
    // wide as the whole raw text shows every character is laid out.
    QVERIFY(label->sizeHint().width() >= label->fontMetrics().horizontalAdvance(message));
}

void CreateButtonTest::long_status_never_widens_the_window() {
    // A separate window with a layout is used, so the label's size hint can push on the window's
    // minimum size; this section has no callback.
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* footer = new CreateButtonSection(&window);
    layout->addWidget(footer);
    window.resize(500, 200);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    footer->set_status(QStringLiteral("Unknown error. ") +
                       QStringLiteral("The service answered with a very long text. ").repeated(40));
    // Delivers the pending layout request now, so the geometry checks below see the layout after
    // the new text.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::processEvents();
    // The window's minimum width stays under 500, its width is unchanged, and the label ends
    // inside the section.
    QVERIFY(window.minimumSizeHint().width() < 500);
    QCOMPARE(window.width(), 500);
    QVERIFY(footer->status_label->geometry().right() < footer->width());
}

void CreateButtonTest::texts_reach_screen_readers() {
    // What is shown is what a screen reader announces; the description says what it is.
    QCOMPARE(section->status_label->accessibleName(), QStringLiteral("Ready"));
    QCOMPARE(section->progress_label->accessibleName(), QStringLiteral("0%"));

    section->set_status(QStringLiteral("Generating images..."));
    QCOMPARE(section->status_label->accessibleName(), QStringLiteral("Generating images..."));
    QCOMPARE(section->status_label->accessibleDescription(), QStringLiteral("Status"));

    // 0.375 is 37.5%, which rounds half to even to 38%, and the accessible name follows the label.
    section->animate_progress_to(0.375, 1, 0);
    QCOMPARE(section->progress_label->accessibleName(), QStringLiteral("38%"));
    QCOMPARE(section->progress_label->accessibleDescription(), QStringLiteral("Progress"));
}

// QTEST_MAIN creates the application and runs every test slot; the moc include is needed because
// the Q_OBJECT class is declared in this file.
QTEST_MAIN(CreateButtonTest)
#include "test_create_button.moc"
