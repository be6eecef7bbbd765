// When the window writes a typed project name to the settings file: once typing pauses, only
// when the name differs from the one saved, and always before the window goes.

#include <filesystem>
#include <memory>

#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "core/settings/settings.h"
#include "core/text/json_text.h"
#include "core/text/text_encoding.h"
#include "ui/components/project_name.h"
#include "ui/components/settings_panel.h"
#include "ui/main_window.h"
#include "ui/style_sheets.h"
#include "window_fixture.h"

using orvanta::test::WindowHarness;
using orvanta::ui::MainWindow;

// Drives the window's project name entry with real key presses and reads the settings file
// afterwards to see when a save happened.
class ProjectNameSavesTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void initTestCase() { orvanta::ui::install_font_substitutes(); }
    void init();
    void cleanup();

    void typing_saves_the_trimmed_name_once_typing_pauses();
    void keys_that_change_nothing_save_nothing();
    void closing_right_after_typing_saves_the_name();

  private:
    void open_window();
    QLineEdit* entry() const { return window->settings_panel->project_name->entry; }
    // Found by object name; whether it is active tells whether a save is still waiting for typing
    // to pause.
    QTimer* save_job() const { return window->findChild<QTimer*>("project_name_save_job"); }
    std::string settings_bytes() const { return orvanta::read_text(harness->settings_file()); }
    // Gives an empty string when the file has no project_name key.
    std::string saved_project_name() const {
        return orvanta::loads_json(settings_bytes()).value("project_name", std::string());
    }

    std::unique_ptr<WindowHarness> harness;
    // A guarded pointer, because closing deletes the window: it turns null then, and deleting null
    // in cleanup does nothing.
    QPointer<MainWindow> window;
};

void ProjectNameSavesTest::init() {
    harness = std::make_unique<WindowHarness>();
    QVERIFY(harness->home.isValid());
}

void ProjectNameSavesTest::cleanup() {
    // The window goes before the harness whose services it was built with.
    delete window.data();
    harness.reset();
}

void ProjectNameSavesTest::open_window() {
    window = new MainWindow(harness->services());
    window->show();
}

void ProjectNameSavesTest::typing_saves_the_trimmed_name_once_typing_pauses() {
    open_window();
    QSignalSpy saves(window.data(), &MainWindow::project_name_saved);
    QTest::keyClicks(entry(), QStringLiteral("  Sum"));
    // Cursor keys and Shift only move the cursor, back to the end, so the text grows to "  Summer
    // " as if typed in one go.
    QTest::keyClick(entry(), Qt::Key_Left);
    QTest::keyClick(entry(), Qt::Key_Shift);
    QTest::keyClick(entry(), Qt::Key_Right);
    QTest::keyClicks(entry(), QStringLiteral("mer  "));
    QCOMPARE(entry()->text(), QStringLiteral("  Summer  "));
    QCOMPARE(saves.count(), 0);
    // While typing goes on, no save has happened and no settings file exists at all.
    QVERIFY(!std::filesystem::exists(harness->settings_file()));

    // Waits for the pause to pass; the spaces at both ends are gone from the saved name.
    QTRY_COMPARE(saves.count(), 1);
    QCOMPARE(saved_project_name(), std::string("Summer"));
    QVERIFY2(save_job() && !save_job()->isActive(), "no further save is waiting");
}

void ProjectNameSavesTest::keys_that_change_nothing_save_nothing() {
    // Written by hand, so that any save would show by rewriting it in its own layout.
    const std::string by_hand = "{\"project_name\": \"Autumn\", \"ai_provider\": \"OpenAI\"}";
    std::filesystem::create_directories(harness->settings_file().parent_path());
    orvanta::write_text(harness->settings_file(), by_hand);
    open_window();
    QCOMPARE(entry()->text(), QStringLiteral("Autumn"));
    QSignalSpy saves(window.data(), &MainWindow::project_name_saved);

    for (const auto key : {Qt::Key_Left, Qt::Key_Right, Qt::Key_Home, Qt::Key_End, Qt::Key_Shift,
                           Qt::Key_Up, Qt::Key_Down}) {
        QTest::keyClick(entry(), key);
    }
    // An edit undone before the pause.
    QTest::keyClick(entry(), Qt::Key_X);
    QTest::keyClick(entry(), Qt::Key_Backspace);
    // Spaces at the ends are not part of the name.
    QTest::keyClick(entry(), Qt::Key_Space);
    QCOMPARE(entry()->text(), QStringLiteral("Autumn "));

    QVERIFY(save_job());
    QVERIFY2(!save_job()->isActive(), "no save is waiting");
    QCOMPARE(saves.count(), 0);
    // The hand-written bytes are unchanged, so the file was never rewritten.
    QCOMPARE(settings_bytes(), by_hand);
}

void ProjectNameSavesTest::closing_right_after_typing_saves_the_name() {
    open_window();
    QSignalSpy saves(window.data(), &MainWindow::project_name_saved);
    QTest::keyClicks(entry(), QStringLiteral(" Winter "));
    QCOMPARE(saves.count(), 0);

    window->close();
    // The save happens during close itself, before the window is gone, not after the pause.
    QCOMPARE(saves.count(), 1);
    const orvanta::Json saved = orvanta::loads_json(orvanta::read_text(harness->settings_file()));
    QCOMPARE(saved_project_name(), std::string("Winter"));
    QTRY_VERIFY(window.isNull());
    // Still one save once the window is deleted: the pending pause did not save a second time.
    QCOMPARE(saves.count(), 1);
}

QTEST_MAIN(ProjectNameSavesTest)
#include "test_project_name_saves.moc"
