/*
 * Exercises the output folder picker against a scripted folder dialog and a fake folder opener.
 * Each test function gets a fresh host widget, picker and pair of fakes, so no state carries over.
 * The picker reports a new folder through the callback passed at construction, which appends to
 * `changes`; tests read that list to see when a change was announced. The Open button's enabled
 * state and text colour are checked against the paths the fake opener counts as existing folders.
 * Both fakes are shared pointers, so the test can keep setting and reading them after handing them
 * to the picker.
 */
#include <memory>

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include "platform/dialogs.h"
#include "platform/folder_opener.h"
#include "ui/components/folder_picker.h"
#include "ui/style_sheets.h"
#include "ui/theme.h"

using orvanta::ui::FolderPickerSection;
namespace theme = orvanta::theme;

namespace {

// Answers the folder dialog with a prepared choice and remembers how it was asked.
class ScriptedDialogs : public orvanta::platform::FileDialogs {
  public:
    // Returned from every choose_folder call; an empty answer acts as a cancelled dialog, which
    // cancelled_browse_changes_nothing relies on.
    QString answer;
    int folder_calls = 0;
    QString last_title;
    // The browse test expects this to be the host widget, not the picker itself.
    QWidget* last_owner = nullptr;

    QString choose_folder(QWidget* owner, const QString& title) override {
        ++folder_calls;
        last_owner = owner;
        last_title = title;
        return answer;
    }
    QString choose_open_file(QWidget*, const QString&, const QString&) override { return {}; }
};

// A file system of named folders and a record of what was opened.
class FakeOpener : public orvanta::platform::FolderOpener {
  public:
    QSet<QString> folders;
    QStringList opened;

    // Existence is just membership in `folders`, so a test makes a pack appear or vanish by
    // editing the set, without touching the disk.
    bool is_existing_folder(const QString& path) const override { return folders.contains(path); }
    // Folders and files go into the same list, so a test sees any open call whatever its kind.
    void open_folder(const QString& path) override { opened << path; }
    void open_file(const QString& path) override { opened << path; }
};

// Returns whichever theme colour appears as "color: X;" in the button's own style sheet, or an
// empty string if neither does; TEXT_SECONDARY is tried first.
QString open_button_text_color(FolderPickerSection* picker) {
    // The colour in effect is the one the button's style sheet gives its text.
    const QString sheet = picker->open_button->styleSheet();
    for (const char* c : {theme::TEXT_SECONDARY, theme::TEXT_MUTED}) {
        if (sheet.contains(QStringLiteral("color: %1;").arg(QLatin1String(c)))) {
            return QString::fromLatin1(c);
        }
    }
    return {};
}

}  // namespace

class FolderPickerTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void initTestCase() { orvanta::ui::install_font_substitutes(); }
    // QtTest runs init before and cleanup after every test function.
    void init();
    void cleanup();

    void starts_empty_with_open_disabled();
    void set_folder_notifies_only_when_asked();
    void browse_sets_folder_and_notifies();
    void cancelled_browse_changes_nothing();
    void open_button_follows_latest_pack_data();
    void open_button_follows_latest_pack();
    void changing_output_folder_keeps_latest_pack();
    void open_opens_the_pack_never_the_output_folder();
    void open_does_nothing_once_pack_is_gone();
    void long_path_is_scrolled_to_its_end();
    void widgets_are_named_and_read_only();

  private:
    QWidget* host = nullptr;
    FolderPickerSection* picker = nullptr;
    std::shared_ptr<ScriptedDialogs> dialogs;
    std::shared_ptr<FakeOpener> opener;
    // Every path passed to the picker's change callback, in call order.
    QStringList changes;
};

void FolderPickerTest::init() {
    changes.clear();
    dialogs = std::make_shared<ScriptedDialogs>();
    opener = std::make_shared<FakeOpener>();
    host = new QWidget;
    // The host and the picker share a fixed 420 x 160 size, so the geometry checks in
    // widgets_are_named_and_read_only run against known numbers.
    host->resize(420, 160);
    picker = new FolderPickerSection(
        host, [this](const QString& p) { changes << p; }, dialogs, opener);
    picker->setGeometry(0, 0, 420, 160);
    host->show();
    // Geometry and cursor checks need the widget laid out and exposed before the test body runs.
    QVERIFY(QTest::qWaitForWindowExposed(host));
}

void FolderPickerTest::cleanup() {
    // The picker is a child of host, so this also deletes it; the picker pointer is only reset.
    delete host;
    host = nullptr;
    picker = nullptr;
}

void FolderPickerTest::starts_empty_with_open_disabled() {
    // While no folder is set, the field shows placeholder text but get_folder still returns an
    // empty string.
    QCOMPARE(picker->path_entry->text(), QStringLiteral("No folder selected"));
    QCOMPARE(picker->get_folder(), QString());
    QVERIFY(!picker->open_button->isEnabled());
    QCOMPARE(open_button_text_color(picker), QString::fromLatin1(theme::TEXT_MUTED));
    QVERIFY(picker->browse_button->isEnabled());
}

void FolderPickerTest::set_folder_notifies_only_when_asked() {
    // Passing false stores and shows the folder without calling the change callback; the default
    // form at 124 does call it.
    picker->set_folder(QStringLiteral("/data/packs"), false);
    QCOMPARE(picker->get_folder(), QStringLiteral("/data/packs"));
    QCOMPARE(picker->path_entry->text(), QStringLiteral("/data/packs"));
    QVERIFY(changes.isEmpty());

    picker->set_folder(QStringLiteral("/data/other"));
    QCOMPARE(changes, QStringList{QStringLiteral("/data/other")});

    // Any text is accepted as it is; existence is checked elsewhere.
    picker->set_folder(QString::fromUtf8("relative/Bilder – März"), true);
    QCOMPARE(picker->get_folder(), QString::fromUtf8("relative/Bilder – März"));
    // The third call passed true, so it adds a second entry to `changes`.
    QCOMPARE(changes.size(), 2);
}

void FolderPickerTest::browse_sets_folder_and_notifies() {
    dialogs->answer = QStringLiteral("/home/user/Pictures");
    // The fake answers at once, so choose_folder has already run when mouseClick returns.
    QTest::mouseClick(picker->browse_button, Qt::LeftButton);

    QCOMPARE(dialogs->folder_calls, 1);
    QCOMPARE(dialogs->last_title, QStringLiteral("Select Output Folder"));
    QCOMPARE(dialogs->last_owner, host);
    QCOMPARE(picker->get_folder(), QStringLiteral("/home/user/Pictures"));
    QCOMPARE(picker->path_entry->text(), QStringLiteral("/home/user/Pictures"));
    QCOMPARE(changes, QStringList{QStringLiteral("/home/user/Pictures")});
}

void FolderPickerTest::cancelled_browse_changes_nothing() {
    picker->set_folder(QStringLiteral("/data/packs"), false);
    // An empty answer stands for the user cancelling the dialog.
    dialogs->answer.clear();
    QTest::mouseClick(picker->browse_button, Qt::LeftButton);

    QCOMPARE(dialogs->folder_calls, 1);
    QCOMPARE(picker->get_folder(), QStringLiteral("/data/packs"));
    QVERIFY(changes.isEmpty());
}

void FolderPickerTest::open_button_follows_latest_pack_data() {
    QTest::addColumn<QString>("pack");
    QTest::addColumn<bool>("enabled");

    QTest::newRow("existing pack") << "/out/Demo/Pack_2024" << true;
    QTest::newRow("missing pack") << "/out/Demo/Pack_gone" << false;
    // An empty latest pack must disable the button, just like a pack folder that does not exist.
    QTest::newRow("empty path") << "" << false;
}

void FolderPickerTest::open_button_follows_latest_pack() {
    QFETCH(QString, pack);
    QFETCH(bool, enabled);
    // Only this path counts as an existing folder for the fake opener.
    opener->folders = {QStringLiteral("/out/Demo/Pack_2024")};

    // From an enabled button, so that disabling is seen as well.
    picker->set_latest_pack(QStringLiteral("/out/Demo/Pack_2024"));
    QVERIFY(picker->open_button->isEnabled());

    picker->set_latest_pack(pack);
    QCOMPARE(picker->open_button->isEnabled(), enabled);
    QCOMPARE(open_button_text_color(picker),
             QString::fromLatin1(enabled ? theme::TEXT_SECONDARY : theme::TEXT_MUTED));
    // Setting the latest pack never calls the change callback.
    QVERIFY(changes.isEmpty());
}

void FolderPickerTest::changing_output_folder_keeps_latest_pack() {
    opener->folders = {QStringLiteral("/out/Demo/Pack_1")};
    picker->set_folder(QStringLiteral("/out"), false);
    picker->set_latest_pack(QStringLiteral("/out/Demo/Pack_1"));

    // Moving the output folder re-evaluates the button but keeps the remembered pack as the target
    // of Open.
    picker->set_folder(QStringLiteral("/elsewhere"));
    QVERIFY(picker->open_button->isEnabled());
    QTest::mouseClick(picker->open_button, Qt::LeftButton);
    QCOMPARE(opener->opened, QStringList{QStringLiteral("/out/Demo/Pack_1")});
}

void FolderPickerTest::open_opens_the_pack_never_the_output_folder() {
    opener->folders = {QStringLiteral("/out"), QStringLiteral("/out/P/Pack_2")};
    picker->set_folder(QStringLiteral("/out"), false);
    // The output folder exists, but with no latest pack set, Open opens nothing.
    QTest::mouseClick(picker->open_button, Qt::LeftButton);
    QVERIFY(opener->opened.isEmpty());

    picker->set_latest_pack(QStringLiteral("/out/P/Pack_2"));
    QTest::mouseClick(picker->open_button, Qt::LeftButton);
    QCOMPARE(opener->opened, QStringList{QStringLiteral("/out/P/Pack_2")});
}

void FolderPickerTest::open_does_nothing_once_pack_is_gone() {
    opener->folders = {QStringLiteral("/out/P/Pack_3")};
    picker->set_latest_pack(QStringLiteral("/out/P/Pack_3"));
    opener->folders.clear();

    // Not re-evaluated until the next set_folder or set_latest_pack, so it still looks enabled.
    QVERIFY(picker->open_button->isEnabled());
    // Existence is checked again when the button is clicked, so the vanished pack is not opened.
    QTest::mouseClick(picker->open_button, Qt::LeftButton);
    QVERIFY(opener->opened.isEmpty());

    // set_folder re-evaluates the pack's existence, which now disables the button.
    picker->set_folder(QStringLiteral("/out"), false);
    QVERIFY(!picker->open_button->isEnabled());
}

void FolderPickerTest::long_path_is_scrolled_to_its_end() {
    // 16 + 8 * 40 + 12 gives a path of 348 characters.
    const QString path = QStringLiteral("/very/long/path/") +
                         QStringLiteral("segment/").repeated(40) + QStringLiteral("Final Folder");
    picker->set_folder(path, false);
    // Move the view away from the end, as a click into the field would.
    picker->path_entry->setCursorPosition(0);

    // QTRY_COMPARE polls, so the cursor may be moved back to the end after a turn of the event
    // loop rather than at once.
    QTRY_COMPARE(picker->path_entry->cursorPosition(), path.size());
    // Confirms the text is wider than the field; a short path would pass the cursor check without
    // any scrolling.
    QVERIFY(picker->path_entry->fontMetrics().horizontalAdvance(path) >
            picker->path_entry->width());
    // The cursor, and so the folder's own name, lies inside the visible part of the view.
    QVERIFY(picker->path_entry->rect().contains(
        picker->path_entry->inputMethodQuery(Qt::ImCursorRectangle).toRect().center()));
}

void FolderPickerTest::widgets_are_named_and_read_only() {
    QVERIFY(picker->path_entry->isReadOnly());
    QCOMPARE(picker->label->text(), QStringLiteral("Output Folder"));
    QCOMPARE(picker->label->buddy(), picker->path_entry);
    QCOMPARE(picker->path_entry->accessibleName(), QStringLiteral("Output Folder"));
    QCOMPARE(picker->browse_button->text(), QStringLiteral("Browse..."));
    QCOMPARE(picker->browse_button->accessibleName(), QStringLiteral("Browse..."));
    QCOMPARE(picker->open_button->accessibleName(), QStringLiteral("Open Folder"));
    QCOMPARE(picker->browse_button->objectName(), QStringLiteral("browse_button"));
    QCOMPARE(picker->open_button->objectName(), QStringLiteral("open_folder_button"));
    QCOMPARE(picker->browse_button->height(), theme::CONTROL_HEIGHT);
    QCOMPARE(picker->path_frame->height(), theme::CONTROL_HEIGHT);
    // Browse sits wholly to the left of Open, with no overlap.
    QVERIFY(picker->browse_button->geometry().right() < picker->open_button->geometry().left());

    // The path view keeps 12 px to either side of the frame's outer edge.
    const QRect entry = picker->path_entry->geometry();
    QCOMPARE(entry.left(), 12);
    // QRect::right() is left + width - 1, so width - 1 - right is the gap on the right; with a
    // frame width W this requires entry.right() == W - 13.
    QCOMPARE(picker->path_frame->width() - 1 - entry.right(), 12);
}

QTEST_MAIN(FolderPickerTest)
#include "test_folder_picker.moc"
