/*
 * Exercises the prompt input section through its public members: placeholder handling, counting
 * and count notifications, key shortcuts and menu actions, the context menu, file import, Clear
 * All, and how the controls look and are named. Each test gets a new host window with a line edit
 * to take the focus away and a section wired to record its count notifications, clear calls and
 * status texts. File and message dialogs are scripted objects the section shares with the test, so
 * a test sets an answer before clicking and reads afterward how it was asked. init leaves the
 * focus on the line edit with the placeholder showing and no notifications recorded, and put loads
 * text while dropping the notification that loading causes, so each check sees only the step under
 * test.
 */
#include <memory>
#include <tuple>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

#include "core/prompts/prompt_parser.h"
#include "platform/dialogs.h"
#include "ui/components/prompt_input.h"
#include "ui/components/prompt_placeholder.h"
#include "ui/components/prompt_text_box.h"
#include "ui/style_sheets.h"
#include "ui/theme.h"

using orvanta::ui::PLACEHOLDER;
using orvanta::ui::PromptInputSection;
namespace theme = orvanta::theme;

namespace {

// Answers the open-file dialog with a prepared path and remembers how it was asked.
class ScriptedFileDialogs : public orvanta::platform::FileDialogs {
  public:
    // The path handed back to the section; empty is the cancelled dialog, as
    // cancelled_import_changes_nothing uses it.
    QString answer;
    // Counted so tests can check the dialog was opened exactly once per click.
    int open_calls = 0;
    QString last_title;
    QString last_filter;

    QString choose_folder(QWidget*, const QString&) override { return {}; }
    // Records the title and filter so the import test can check how the dialog was asked, then
    // returns the prepared answer.
    QString choose_open_file(QWidget*, const QString& title, const QString& filter) override {
        ++open_calls;
        last_title = title;
        last_filter = filter;
        return answer;
    }
};

// Records every message window asked for and answers the question with a prepared choice.
class ScriptedMessageDialogs : public orvanta::platform::MessageDialogs {
  public:
    // One recorded dialog call; owner lets tests check the dialog is parented to the section.
    struct Call {
        QWidget* owner;
        QString title;
        QString text;
        // Left empty for errors, which have no confirm button.
        QString confirm_text;
    };
    // Defaults to no, so a Clear All is cancelled unless the test sets it to true.
    bool confirm_answer = false;
    // Each error shown, in order; import tests expect at most one.
    QList<Call> errors;
    // Each question asked, in order; Clear All tests read its title, text and button label.
    QList<Call> questions;

    void show_error(QWidget* owner, const QString& title, const QString& message) override {
        // Errors have no confirm text, so that field is empty.
        errors.append({owner, title, message, {}});
    }
    bool confirm(QWidget* owner, const QString& title, const QString& question,
                 const QString& confirm_text) override {
        questions.append({owner, title, question, confirm_text});
        return confirm_answer;
    }
};

// What the tests do to the editor, each through the menu or as a key press (the key's
// release notifies on its own, so it is left out where only the action is observed).
enum class Act {
    // Triggers the section's undo action, the same action as the context menu's Undo entry.
    menu_undo,
    menu_cut,
    menu_copy,
    menu_paste,
    menu_delete,
    menu_select_all,
    // The key members send only a press, so any notification seen comes from the action and not
    // from a key release.
    key_cut,
    key_copy,
    key_paste,
    key_select_all,
    key_delete,
};

// The theme colours become QStrings to compare with text_color, counter_color and the uppercase
// "#RRGGBB" names the pixel checks produce, so the comparisons need the theme values in that form.
const QString TEXT_ACCENT = QString::fromLatin1(theme::TEXT_ACCENT);
const QString TEXT_MUTED = QString::fromLatin1(theme::TEXT_MUTED);
const QString TEXT_PRIMARY = QString::fromLatin1(theme::TEXT_PRIMARY);
const QString TEXT_PLACEHOLDER = QString::fromLatin1(theme::TEXT_PLACEHOLDER);

}  // namespace

// One slot per behaviour, each run on a fresh section built by init and torn down by cleanup.
class PromptInputTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    // Runs once before the first test, ahead of every widget the tests build, so the drawing
    // checks use the same fonts in every test.
    void initTestCase() { orvanta::ui::install_font_substitutes(); }
    void init();
    void cleanup();

    void starts_with_placeholder_and_zero_count();
    void focus_removes_placeholder_and_leaving_empty_brings_it_back();
    void whitespace_is_discarded_when_leaving();
    void leaving_with_prompts_notifies_and_keeps_them();
    void counter_follows_the_prompts_data();
    void counter_follows_the_prompts();
    void set_prompt_count_only_updates_the_counter();
    void prompts_text_is_trimmed_but_inner_text_kept();
    void each_key_release_notifies();
    void actions_notify_exactly_as_listed_data();
    void actions_notify_exactly_as_listed();
    void shortcuts_ignore_shift_and_caps_lock_data();
    void shortcuts_ignore_shift_and_caps_lock();
    void copy_while_placeholder_shows_does_nothing();
    void delete_key_rule();
    void menu_delete_without_selection_does_nothing();
    void select_all_leaves_cursor_at_end();
    void undo_goes_back_to_empty_without_placeholder_text();
    void undo_with_nothing_to_undo_is_ignored();
    void typing_into_visible_placeholder_keeps_the_key();
    void backspace_into_visible_placeholder_leaves_empty_editor();
    void right_click_opens_menu_without_moving_cursor();
    void menu_key_opens_menu_at_cursor();
    void menu_has_entries_in_order();
    void import_crlf_file_with_blank_lines_and_indentation();
    void import_replaces_content_as_one_undo_step();
    void import_without_prompts_reports_status_data();
    void import_without_prompts_reports_status();
    void import_of_non_utf8_file_fails_and_keeps_text();
    void import_of_unreadable_file_names_the_system_error_data();
    void import_of_unreadable_file_names_the_system_error();
    void cancelled_import_changes_nothing();
    void clear_all_confirmed();
    void clear_all_without_on_clear_notifies();
    void clear_all_cancelled();
    void clear_all_on_blank_content_asks_nothing();
    void focus_look_follows_focus();
    void text_colour_is_drawn();
    void controls_are_named_and_sized();

  private:
    // with_on_clear decides whether Clear All calls the clear callback or reports a zero count
    // through the change callback.
    PromptInputSection* make_section(bool with_on_clear);
    // Loads text and drops the notification the load causes.
    void put(const QString& text);
    void focus_editor();
    void focus_elsewhere();
    // Sends one menu action or one key press; key presses have no release, so a release's own
    // notification never shows up.
    void perform(Act act);
    // Writes the bytes into the test's temporary folder and returns the path, or an empty string
    // if the file cannot be opened or the write is short.
    QString write_file(const QString& name, const QByteArray& bytes);

    QWidget* host = nullptr;
    QLineEdit* other = nullptr;
    PromptInputSection* section = nullptr;
    orvanta::ui::PromptTextBox* box = nullptr;
    // Shared with the section, so answers set after construction are the ones it sees and its
    // calls are visible here.
    std::shared_ptr<ScriptedFileDialogs> files;
    std::shared_ptr<ScriptedMessageDialogs> messages;
    // Replaced in each init; the previous folder is destroyed with its unique_ptr, and
    // QTemporaryDir removes its files then by default.
    std::unique_ptr<QTemporaryDir> dir;
    // Counts reported through the change callback, in order.
    QList<int> changes;
    // Number of calls to the clear callback.
    int clears = 0;
    // Status texts the section reported, such as the import's no-prompts message.
    QStringList statuses;
};

PromptInputSection* PromptInputTest::make_section(bool with_on_clear) {
    // A default-constructed callback is empty; with_on_clear false leaves it that way, which
    // clear_all_without_on_clear_notifies relies on.
    PromptInputSection::ClearCallback on_clear;
    if (with_on_clear) {
        on_clear = [this] { ++clears; };
    }
    // The lambdas capture this, so they must not outlive the test object; the section is deleted
    // with host in cleanup.
    return new PromptInputSection(
        host, [this](int count) { changes << count; }, std::move(on_clear),
        [this](const QString& text) { statuses << text; }, files, messages);
}

void PromptInputTest::init() {
    changes.clear();
    clears = 0;
    statuses.clear();
    files = std::make_shared<ScriptedFileDialogs>();
    messages = std::make_shared<ScriptedMessageDialogs>();
    // Each test gets its own folder, so file names used by one test never collide with another's.
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
    // Emptied so no paste or copy check sees text left by the test before.
    QApplication::clipboard()->clear();

    host = new QWidget;
    host->resize(420, 640);
    auto* layout = new QVBoxLayout(host);
    other = new QLineEdit(host);
    // Named so the widget can be told apart from the section's own controls.
    other->setObjectName(QStringLiteral("elsewhere"));
    layout->addWidget(other);
    // Built with a clear callback; the one test that needs none rebuilds the section.
    section = make_section(true);
    layout->addWidget(section, 1);
    box = section->textbox;
    // The window must be active for key events and focus changes to take effect.
    host->show();
    QVERIFY(QTest::qWaitForWindowActive(host));
    // Moving the focus away leaves the empty editor showing the placeholder, the state every test
    // starts from.
    focus_elsewhere();
    // Leaving the editor may notify a count, so that report is dropped before the test begins.
    changes.clear();
}

// Deleting host deletes the section and the line edit with it; the scripted dialogs are released
// when init replaces them.
void PromptInputTest::cleanup() {
    delete host;
    host = nullptr;
    section = nullptr;
    box = nullptr;
}

void PromptInputTest::put(const QString& text) {
    // set_prompts_text reports one count, as counter_follows_the_prompts shows, and clearing
    // changes drops it.
    section->set_prompts_text(text);
    changes.clear();
}

void PromptInputTest::focus_editor() {
    // The mouse reason mimics a click into the editor; the focus arrives through the event loop,
    // hence the retried check.
    box->setFocus(Qt::MouseFocusReason);
    QTRY_VERIFY(box->hasFocus());
}

void PromptInputTest::focus_elsewhere() {
    // Tab reason, as when the user tabs away; leaving the editor is what brings back the
    // placeholder.
    other->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(other->hasFocus());
}

void PromptInputTest::perform(Act act) {
    switch (act) {
        case Act::menu_undo:
            section->undo_action->trigger();
            break;
        case Act::menu_cut:
            section->cut_action->trigger();
            break;
        case Act::menu_copy:
            section->copy_action->trigger();
            break;
        case Act::menu_paste:
            section->paste_action->trigger();
            break;
        case Act::menu_delete:
            section->delete_action->trigger();
            break;
        case Act::menu_select_all:
            section->select_all_action->trigger();
            break;
        case Act::key_cut:
            QTest::keyPress(box, Qt::Key_X, Qt::ControlModifier);
            break;
        case Act::key_copy:
            QTest::keyPress(box, Qt::Key_C, Qt::ControlModifier);
            break;
        case Act::key_paste:
            QTest::keyPress(box, Qt::Key_V, Qt::ControlModifier);
            break;
        case Act::key_select_all:
            QTest::keyPress(box, Qt::Key_A, Qt::ControlModifier);
            break;
        case Act::key_delete:
            QTest::keyPress(box, Qt::Key_Delete);
            break;
    }
}

// Callers that need the file check the returned path is not empty, since an empty path would read
// as a cancelled dialog.
QString PromptInputTest::write_file(const QString& name, const QByteArray& bytes) {
    const QString path = dir->filePath(name);
    QFile file(path);
    // A write shorter than the data counts as failure, so a returned path always holds all the
    // bytes.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        return {};
    }
    return path;
}

// ---- Placeholder --------------------------------------------------------------------------

void PromptInputTest::starts_with_placeholder_and_zero_count() {
    // Before the editor is first focused, the placeholder text fills it, yet the section reports
    // no text, no prompts and a muted zero count.
    QVERIFY(section->placeholder_active());
    QCOMPARE(box->toPlainText(), PLACEHOLDER);
    QCOMPARE(box->text_color(), TEXT_PLACEHOLDER);
    QCOMPARE(section->get_prompts_text(), QString());
    QVERIFY(section->get_prompts().empty());
    QCOMPARE(section->counter_label->text(), QStringLiteral("0 prompts detected"));
    QCOMPARE(section->counter_color(), TEXT_MUTED);
    // Showing the placeholder is no edit of the user's text.
    QVERIFY(!box->content_document()->isUndoAvailable());
    // Showing the placeholder at start reports no count.
    QVERIFY(changes.isEmpty());
}

void PromptInputTest::focus_removes_placeholder_and_leaving_empty_brings_it_back() {
    // Taking the focus removes the placeholder and leaves an empty editor in the primary colour,
    // still without a notification.
    focus_editor();
    QVERIFY(!section->placeholder_active());
    QCOMPARE(box->toPlainText(), QString());
    QCOMPARE(box->text_color(), TEXT_PRIMARY);
    QVERIFY(changes.isEmpty());

    section->set_prompt_count(3);  // a stale counter shows that leaving recounts
    // Leaving an empty editor brings the placeholder back and recounts, so the stale 3 becomes 0
    // and is reported once.
    focus_elsewhere();
    QVERIFY(section->placeholder_active());
    QCOMPARE(box->toPlainText(), PLACEHOLDER);
    QCOMPARE(box->text_color(), TEXT_PLACEHOLDER);
    QCOMPARE(section->counter_label->text(), QStringLiteral("0 prompts detected"));
    QCOMPARE(section->counter_color(), TEXT_MUTED);
    QCOMPARE(changes, QList<int>{0});
}

void PromptInputTest::whitespace_is_discarded_when_leaving() {
    focus_editor();
    // Spaces, a Return and a Tab give content that is only white space.
    QTest::keyClicks(box, QStringLiteral("  "));
    QTest::keyClick(box, Qt::Key_Return);
    QTest::keyClick(box, Qt::Key_Tab);
    // Drops the per-key notifications so only the report from leaving is compared.
    changes.clear();

    // White-space-only content counts as empty when leaving: the placeholder returns and a count
    // of 0 is reported.
    focus_elsewhere();
    QVERIFY(section->placeholder_active());
    QCOMPARE(box->toPlainText(), PLACEHOLDER);
    QCOMPARE(changes, QList<int>{0});

    // Returning shows an empty editor, so the white space was discarded rather than hidden behind
    // the placeholder.
    focus_editor();
    QCOMPARE(box->toPlainText(), QString());
}

void PromptInputTest::leaving_with_prompts_notifies_and_keeps_them() {
    focus_editor();
    QTest::keyClicks(box, QStringLiteral("a"));
    changes.clear();
    focus_elsewhere();
    // Non-blank content stays in place on leaving, and that leaving reports its count of 1.
    QVERIFY(!section->placeholder_active());
    QCOMPARE(box->toPlainText(), QStringLiteral("a"));
    QCOMPARE(changes, QList<int>{1});
}

// ---- Counting -----------------------------------------------------------------------------

void PromptInputTest::counter_follows_the_prompts_data() {
    // Each row gives a text, its prompt count, the expected label and the counter colour, which is
    // muted for zero and accent otherwise.
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("color");

    QTest::newRow("empty") << "" << 0 << "0 prompts detected" << TEXT_MUTED;
    QTest::newRow("whitespace only") << " \n\t\n " << 0 << "0 prompts detected" << TEXT_MUTED;
    QTest::newRow("one") << "a" << 1 << "1 prompt detected" << TEXT_ACCENT;
    // A blank line between two lines splits them into two prompts.
    QTest::newRow("blank line separates") << "a\n\nb" << 2 << "2 prompts detected" << TEXT_ACCENT;
    // A single line break keeps both lines in one prompt.
    QTest::newRow("single line break does not")
        << "a\nb" << 1 << "1 prompt detected" << TEXT_ACCENT;
    // A run of empty and white-space-only lines counts as one separator.
    QTest::newRow("several blank and whitespace lines")
        << "a\n \t\n\n   \n\nb" << 2 << "2 prompts detected" << TEXT_ACCENT;
    // No-break spaces count as white space here, so the middle line is blank and separates the
    // prompts.
    QTest::newRow("no-break spaces make a blank line")
        << QString::fromUtf8("a\n\u00a0\u00a0\nb") << 2 << "2 prompts detected" << TEXT_ACCENT;
    // A zero-width space does not count as white space, so the middle line is not blank and all
    // three lines form one prompt.
    QTest::newRow("zero-width space is text")
        << QString::fromUtf8("a\n\u200b\nb") << 1 << "1 prompt detected" << TEXT_ACCENT;
}

void PromptInputTest::counter_follows_the_prompts() {
    QFETCH(QString, text);
    QFETCH(int, count);
    QFETCH(QString, label);
    QFETCH(QString, color);

    // set_prompts_text reports exactly one count, the same number get_prompts returns.
    section->set_prompts_text(text);
    QCOMPARE(changes, QList<int>{count});
    QCOMPARE(section->counter_label->text(), label);
    // The accessible name carries the same text as the label.
    QCOMPARE(section->counter_label->accessibleName(), label);
    QCOMPARE(section->counter_color(), color);
    QCOMPARE(static_cast<int>(section->get_prompts().size()), count);
    // Setting text removes the placeholder even when the text is empty.
    QVERIFY(!section->placeholder_active());
    QCOMPARE(box->text_color(), TEXT_PRIMARY);
}

void PromptInputTest::set_prompt_count_only_updates_the_counter() {
    // Only the label and colour change: no count is reported, no clear callback runs and the
    // placeholder stays.
    section->set_prompt_count(12);
    // 12 takes the plural form of the label.
    QCOMPARE(section->counter_label->text(), QStringLiteral("12 prompts detected"));
    QCOMPARE(section->counter_color(), TEXT_ACCENT);
    section->set_prompt_count(0);
    QCOMPARE(section->counter_color(), TEXT_MUTED);
    QVERIFY(changes.isEmpty());
    QCOMPARE(clears, 0);
    QVERIFY(section->placeholder_active());
}

void PromptInputTest::prompts_text_is_trimmed_but_inner_text_kept() {
    // Leading and trailing blank and white-space lines are trimmed, while the no-break space, the
    // trailing space of the first line, the blank lines between prompts and the indentation of "
    // third" are kept.
    put(QString::fromUtf8("\n  \t first\u00a0line \nsecond line\n\n\n  third \n \n"));
    QCOMPARE(section->get_prompts_text(),
             QString::fromUtf8("first\u00a0line \nsecond line\n\n\n  third"));

    // Every character comes back as written, in every UTF-8 length; a lone surrogate (which
    // no text file can hold) as U+FFFD.
    const QString mixed = QString::fromUtf8("caf\u00e9 \u65e5\u672c \U0001F680 end");
    // 0xD800 is a high surrogate with no low surrogate after it, which UTF-8 cannot encode.
    put(mixed + QChar(0xD800) + QStringLiteral("x"));
    QCOMPARE(section->get_prompts_text(),
             mixed + QChar(QChar::ReplacementCharacter) + QStringLiteral("x"));

    // A line break typed with Shift+Return is a line break of the prompt text as well.
    put(QString::fromUtf8("\n  \t first\u00a0line \nsecond line\n\n\n  third \n \n"));
    focus_editor();
    // The cursor goes to the end of the untrimmed content, after "third \n \n".
    box->moveCursor(QTextCursor::End);
    QTest::keyClick(box, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClick(box, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(box, QStringLiteral("fourth"));
    // The two Shift+Return line breaks come back as two "\n", right after the untrimmed tail of
    // the loaded text.
    QVERIFY(section->get_prompts_text().endsWith(QStringLiteral("third \n \n\n\nfourth")));
    // The text now holds three prompts: the two-line first prompt, "  third" and "fourth", the
    // white-space line between them counting as blank.
    QCOMPARE(changes.last(), 3);
}

void PromptInputTest::each_key_release_notifies() {
    focus_editor();
    // Each released key reports a count, so typing two letters gives two reports of 1.
    QTest::keyClicks(box, QStringLiteral("ab"));
    QCOMPARE(changes, (QList<int>{1, 1}));
    QTest::keyClick(box, Qt::Key_Return);
    QTest::keyClick(box, Qt::Key_Return);
    QTest::keyClicks(box, QStringLiteral("c"));
    // After two Returns the text "ab" plus an empty paragraph is still one prompt; typing "c"
    // makes a second prompt, so the reports are 1, 1, 2.
    QCOMPARE(changes, (QList<int>{1, 1, 1, 1, 2}));
    // Keys that change nothing notify as well.
    QTest::keyClick(box, Qt::Key_Left);
    // The Left arrow moves the cursor without changing text, yet its release still reports, giving
    // a sixth entry.
    QCOMPARE(changes.size(), 6);
    // The label still shows the count from the last typed letter.
    QCOMPARE(section->counter_label->text(), QStringLiteral("2 prompts detected"));
}

void PromptInputTest::actions_notify_exactly_as_listed_data() {
    // Each row gives an action, the text expected after it and the counts expected to be reported.
    QTest::addColumn<int>("act");
    QTest::addColumn<QString>("text_after");
    QTest::addColumn<QList<int>>("notified");

    // Starting text "alpha\n\nbeta" with "alpha" selected and "gamma" on the clipboard.
    QTest::newRow("menu Undo") << int(Act::menu_undo) << "" << QList<int>{0};
    // Cut removes the selected "alpha", leaving "beta" as the only prompt.
    QTest::newRow("menu Cut") << int(Act::menu_cut) << "\n\nbeta" << QList<int>{1};
    // Copy changes no text and reports nothing.
    QTest::newRow("menu Copy") << int(Act::menu_copy) << "alpha\n\nbeta" << QList<int>{};
    // Paste replaces the selection with "gamma", giving two prompts.
    QTest::newRow("menu Paste") << int(Act::menu_paste) << "gamma\n\nbeta" << QList<int>{2};
    // Delete with a selection removes only the selection.
    QTest::newRow("menu Delete") << int(Act::menu_delete) << "\n\nbeta" << QList<int>{1};
    QTest::newRow("menu Select All")
        << int(Act::menu_select_all) << "alpha\n\nbeta" << QList<int>{};
    QTest::newRow("Ctrl+X") << int(Act::key_cut) << "\n\nbeta" << QList<int>{1};
    QTest::newRow("Ctrl+C") << int(Act::key_copy) << "alpha\n\nbeta" << QList<int>{};
    QTest::newRow("Ctrl+V") << int(Act::key_paste) << "gamma\n\nbeta" << QList<int>{2};
    QTest::newRow("Ctrl+A") << int(Act::key_select_all) << "alpha\n\nbeta" << QList<int>{};
    QTest::newRow("Delete") << int(Act::key_delete) << "\n\nbeta" << QList<int>{1};
}

void PromptInputTest::actions_notify_exactly_as_listed() {
    QFETCH(int, act);
    QFETCH(QString, text_after);
    QFETCH(QList<int>, notified);

    put(QStringLiteral("alpha\n\nbeta"));
    // Selects characters 0 to 5, the word "alpha".
    QTextCursor cursor = box->textCursor();
    cursor.setPosition(0);
    cursor.setPosition(5, QTextCursor::KeepAnchor);
    box->setTextCursor(cursor);
    // Set after the selection so the paste rows paste "gamma".
    QApplication::clipboard()->setText(QStringLiteral("gamma"));

    perform(static_cast<Act>(act));
    QCOMPARE(box->toPlainText(), text_after);
    QCOMPARE(changes, notified);
    // Where a count was reported, the label shows the last one in the same format the core uses.
    if (!notified.isEmpty()) {
        QCOMPARE(section->counter_label->text(),
                 QString::fromStdString(orvanta::format_prompt_count(notified.last())));
    }
}

void PromptInputTest::shortcuts_ignore_shift_and_caps_lock_data() {
    // Each row gives the key, the text the key event carries, its modifiers, and the text,
    // clipboard and selection expected after it.
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("key_text");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("text_after");
    QTest::addColumn<QString>("clipboard_after");
    QTest::addColumn<QString>("selected_after");

    const int ctrl = Qt::ControlModifier;
    // Ctrl+Shift is built as one modifier set and stored as int so it fits the int column.
    const int ctrl_shift = Qt::ControlModifier | Qt::ShiftModifier;
    // Starting text "one two" with "two" selected and "three" on the clipboard.
    for (const auto& [name, modifiers, upper] :
         {std::tuple{"Ctrl", ctrl, false}, std::tuple{"Ctrl+Shift", ctrl_shift, true},
          std::tuple{"Ctrl with Caps Lock", ctrl, true}}) {
        // Uppercase key text stands for Shift or Caps Lock; the Caps Lock rows keep Ctrl alone and
        // only change the text.
        const auto text = [upper](const char* letter) {
            return upper ? QString::fromLatin1(letter).toUpper() : QString::fromLatin1(letter);
        };
        // Select All leaves the text and clipboard as they were and selects all of "one two".
        QTest::addRow("%s+A", name) << int(Qt::Key_A) << text("a") << modifiers << "one two"
                                    << "three"
                                    << "one two";
        // Copy puts "two" on the clipboard and keeps it selected.
        QTest::addRow("%s+C", name) << int(Qt::Key_C) << text("c") << modifiers << "one two"
                                    << "two"
                                    << "two";
        // Cut removes "two", puts it on the clipboard and leaves no selection.
        QTest::addRow("%s+X", name) << int(Qt::Key_X) << text("x") << modifiers << "one "
                                    << "two"
                                    << "";
        // Paste replaces "two" with "three" and leaves no selection.
        QTest::addRow("%s+V", name) << int(Qt::Key_V) << text("v") << modifiers << "one three"
                                    << "three"
                                    << "";
    }
}

void PromptInputTest::shortcuts_ignore_shift_and_caps_lock() {
    QFETCH(int, key);
    QFETCH(QString, key_text);
    QFETCH(int, modifiers);
    QFETCH(QString, text_after);
    QFETCH(QString, clipboard_after);
    QFETCH(QString, selected_after);

    // The editor starts with "one two" and "two" selected, positions 4 to 7.
    put(QStringLiteral("one two"));
    QTextCursor cursor = box->textCursor();
    cursor.setPosition(4);
    cursor.setPosition(7, QTextCursor::KeepAnchor);
    box->setTextCursor(cursor);
    QApplication::clipboard()->setText(QStringLiteral("three"));

    // A single press: the editor's own meaning of the keys would paste a second time, or
    // select, cut or copy in its own way; none of it may happen.
    QTest::sendKeyEvent(QTest::Press, box, static_cast<Qt::Key>(key), key_text,
                        Qt::KeyboardModifiers(modifiers));
    // Checked right after the press, before any release, so the action must take effect on the
    // press.
    QCOMPARE(box->toPlainText(), text_after);
    QCOMPARE(QApplication::clipboard()->text(), clipboard_after);
    // selectedText is compared as well, so Select All must select everything and the other actions
    // must leave the selection as the row says.
    QCOMPARE(box->textCursor().selectedText(), selected_after);
    QTest::sendKeyEvent(QTest::Release, box, static_cast<Qt::Key>(key), key_text,
                        Qt::KeyboardModifiers(modifiers));
    // The release must not change the text again.
    QCOMPARE(box->toPlainText(), text_after);
}

void PromptInputTest::copy_while_placeholder_shows_does_nothing() {
    // A known clipboard text shows whether anything was copied over it.
    QApplication::clipboard()->setText(QStringLiteral("keep me"));
    box->selectAll();  // even with the placeholder selected
    // Neither the Copy action nor Ctrl+C copies the placeholder text.
    section->copy_action->trigger();
    QTest::keyPress(box, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("keep me"));
    QVERIFY(section->placeholder_active());
    QCOMPARE(box->toPlainText(), PLACEHOLDER);
    // The key press has no release, so no notification is expected from it.
    QVERIFY(changes.isEmpty());
}

void PromptInputTest::delete_key_rule() {
    // The loaded text makes three characters with nothing selected.
    put(QStringLiteral("abc"));
    box->moveCursor(QTextCursor::End);
    // Delete at the end of the text removes nothing but still reports a count.
    QTest::keyPress(box, Qt::Key_Delete);
    QCOMPARE(box->toPlainText(), QStringLiteral("abc"));
    QCOMPARE(changes, QList<int>{1});

    box->moveCursor(QTextCursor::Start);
    // At the start, Delete removes the next character, "a".
    QTest::keyPress(box, Qt::Key_Delete);
    QCOMPARE(box->toPlainText(), QStringLiteral("bc"));
    QCOMPARE(changes.size(), 2);

    // One character is one user-perceived character, not one UTF-16 unit.
    put(QString::fromUtf8("\U0001F680x"));
    box->moveCursor(QTextCursor::Start);
    QTest::keyPress(box, Qt::Key_Delete);
    QCOMPARE(box->toPlainText(), QStringLiteral("x"));
}

void PromptInputTest::menu_delete_without_selection_does_nothing() {
    put(QStringLiteral("abc"));
    box->moveCursor(QTextCursor::Start);
    // Unlike the Delete key, the menu's Delete removes nothing without a selection and reports
    // nothing.
    section->delete_action->trigger();
    QCOMPARE(box->toPlainText(), QStringLiteral("abc"));
    QVERIFY(changes.isEmpty());
}

void PromptInputTest::select_all_leaves_cursor_at_end() {
    // The loaded text has 13 characters: 5 for "first", 2 line breaks and 6 for "second".
    put(QStringLiteral("first\n\nsecond"));
    box->moveCursor(QTextCursor::Start);
    section->select_all_action->trigger();
    QCOMPARE(box->textCursor().selectionStart(), 0);
    // The cursor ends after the last character, one less than characterCount, which includes the
    // final paragraph separator.
    QCOMPARE(box->textCursor().position(), box->document()->characterCount() - 1);
    // selectedText gives each line break as one unit, so the whole text selects as 13 units.
    QCOMPARE(box->textCursor().selectedText().size(), 13);

    // From the placeholder: the placeholder goes and nothing is selected.
    section->set_prompts_text(QString());
    focus_editor();
    focus_elsewhere();
    QVERIFY(section->placeholder_active());
    changes.clear();
    // From the placeholder, Select All removes it and leaves an empty editor with nothing selected
    // and nothing reported.
    section->select_all_action->trigger();
    QVERIFY(!section->placeholder_active());
    QCOMPARE(box->toPlainText(), QString());
    QVERIFY(changes.isEmpty());
}

void PromptInputTest::undo_goes_back_to_empty_without_placeholder_text() {
    focus_editor();
    // Typed as three keys, each its own undo step or merged; the test does not depend on which.
    QTest::keyClicks(box, QStringLiteral("abc"));
    // Leaving and coming back shows and removes the placeholder in between.
    focus_elsewhere();
    focus_editor();
    // Backspace removes the "c", showing the editor is past the placeholder.
    QTest::keyClick(box, Qt::Key_Backspace);
    QCOMPARE(box->toPlainText(), QStringLiteral("ab"));

    // Ten undos exceed every step taken, so they reach the start of the history; none may bring
    // back text containing "Paste all".
    for (int i = 0; i < 10; ++i) {
        section->undo_action->trigger();
        QVERIFY(!box->toPlainText().contains(QStringLiteral("Paste all")));
    }
    // The history ends at an empty editor, not the placeholder, and its last report is 0.
    QCOMPARE(box->toPlainText(), QString());
    QVERIFY(!section->placeholder_active());
    QCOMPARE(changes.last(), 0);

    // The editor's own Ctrl+Z after "Clear All" never reaches placeholder text either.
    put(QStringLiteral("x\n\ny"));
    // Answers yes so the Clear All below goes ahead.
    messages->confirm_answer = true;
    section->clear_button->click();
    focus_editor();
    // The editor's own Ctrl+Z, with focus in it, brings back what Clear All removed.
    QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(box->toPlainText(), QStringLiteral("x\n\ny"));
    // A second undo goes past the loaded text but still never reaches placeholder text.
    QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(!box->toPlainText().contains(QStringLiteral("Paste all")));
}

void PromptInputTest::undo_with_nothing_to_undo_is_ignored() {
    // An undo with no history removes the placeholder, leaves an empty editor and reports 0 once.
    section->undo_action->trigger();
    QVERIFY(!section->placeholder_active());
    QCOMPARE(box->toPlainText(), QString());
    QCOMPARE(changes, QList<int>{0});
}

void PromptInputTest::typing_into_visible_placeholder_keeps_the_key() {
    // Keys can reach the editor while the placeholder still shows (for instance when its
    // focus-in was handled before the placeholder came back).
    QVERIFY(section->placeholder_active());
    // The press and release of H replace the placeholder with "h" in the primary colour, reported
    // once as count 1.
    QTest::keyClick(box, Qt::Key_H, Qt::NoModifier);
    QCOMPARE(box->toPlainText(), QStringLiteral("h"));
    QVERIFY(!section->placeholder_active());
    QCOMPARE(box->text_color(), TEXT_PRIMARY);
    QCOMPARE(changes, QList<int>{1});
    // The placeholder never became an undo step.
    section->undo_action->trigger();
    QCOMPARE(box->toPlainText(), QString());
}

void PromptInputTest::backspace_into_visible_placeholder_leaves_empty_editor() {
    // Backspace over the placeholder removes it and reports 0 instead of deleting a character of
    // the placeholder.
    QTest::keyClick(box, Qt::Key_Backspace);
    QCOMPARE(box->toPlainText(), QString());
    QVERIFY(!section->placeholder_active());
    QCOMPARE(changes, QList<int>{0});
}

// ---- Context menu -------------------------------------------------------------------------

void PromptInputTest::right_click_opens_menu_without_moving_cursor() {
    // A two-prompt text with characters 2 to 5 selected, so any cursor move by the right click
    // would show.
    put(QStringLiteral("first line\n\nsecond line"));
    QTextCursor cursor = box->textCursor();
    cursor.setPosition(2);
    cursor.setPosition(5, QTextCursor::KeepAnchor);
    box->setTextCursor(cursor);

    // The click lands in the middle of the viewport, where text may lie under it.
    const QPoint inside = box->viewport()->rect().center();
    QTest::mousePress(box->viewport(), Qt::RightButton, {}, inside);
    // The menu opens through the event loop, so its visibility is awaited.
    QTRY_VERIFY(section->context_menu->isVisible());
    // The menu opens at the click point in screen coordinates.
    QCOMPARE(section->context_menu->pos(), box->viewport()->mapToGlobal(inside));
    // The selection still spans 2 to 5, so the right click did not move the cursor.
    QCOMPARE(box->textCursor().selectionStart(), 2);
    QCOMPARE(box->textCursor().selectionEnd(), 5);
    QTest::mouseRelease(box->viewport(), Qt::RightButton, {}, inside);
    // The menu is hidden by hand so it does not stay open into cleanup.
    section->context_menu->hide();
    // Opening the menu reports no count.
    QVERIFY(changes.isEmpty());
}

void PromptInputTest::menu_key_opens_menu_at_cursor() {
    put(QStringLiteral("text"));
    focus_editor();
    // A keyboard-reason event with zero positions, like the one the menu key sends.
    QContextMenuEvent request(QContextMenuEvent::Keyboard, QPoint(), QPoint());
    QApplication::sendEvent(box, &request);
    // The menu opens through the event loop, so its visibility is awaited.
    QTRY_VERIFY(section->context_menu->isVisible());
    section->context_menu->hide();
    // The menu's popup did not count as leaving the editor.
    QVERIFY(!section->placeholder_active());
}

void PromptInputTest::menu_has_entries_in_order() {
    QStringList entries;
    // Separators are listed as "-" so order and grouping compare as one list.
    for (QAction* action : section->context_menu->actions()) {
        entries << (action->isSeparator() ? QStringLiteral("-") : action->text());
        // Every entry is enabled even at the start, with the placeholder showing and no text.
        QVERIFY(action->isEnabled());
    }
    QCOMPARE(entries,
             (QStringList{"Undo", "-", "Cut", "Copy", "Paste", "Delete", "-", "Select All"}));
}

// ---- Import -------------------------------------------------------------------------------

void PromptInputTest::import_crlf_file_with_blank_lines_and_indentation() {
    // Old content the import must replace.
    put(QStringLiteral("old prompt"));
    // The file uses CR LF line ends, leading blank lines, an indented first line, a
    // white-space-only line between prompts and an indented second line inside a prompt.
    files->answer = write_file(
        QStringLiteral("prompts.txt"),
        "\r\n\r\n   A red fox in snow  \r\n\r\n\r\n \t \r\n\tA castle\r\n  at night\r\n\r\n"
        "    Neon rain\r\n\r\n");
    // An empty path would read as a cancelled dialog, so a failed write is caught here.
    QVERIFY(!files->answer.isEmpty());

    section->import_button->click();
    // The click opens the file dialog once, with the title and the .txt filter below.
    QCOMPARE(files->open_calls, 1);
    QCOMPARE(files->last_title, QStringLiteral("Import prompts"));
    QCOMPARE(files->last_filter, QStringLiteral("Text files (*.txt)"));
    // Blank runs become one blank line, the outer white space of each prompt goes, and the inner
    // indentation "  at night" stays; the CRs are written into the expected text and stripped by
    // replace to show none survive.
    QCOMPARE(box->toPlainText(),
             QStringLiteral("A red fox in snow\n\nA castle\r\n  at night\n\nNeon rain")
                 .replace(QStringLiteral("\r"), QString()));
    QCOMPARE(section->counter_label->text(), QStringLiteral("3 prompts detected"));
    QCOMPARE(section->counter_color(), TEXT_ACCENT);
    // The import reports its count once, shows no status and no error.
    QCOMPARE(changes, QList<int>{3});
    QVERIFY(statuses.isEmpty());
    QVERIFY(messages->errors.isEmpty());
}

void PromptInputTest::import_replaces_content_as_one_undo_step() {
    put(QStringLiteral("mine\n\nkept"));
    // A one-word file to replace the two-prompt text.
    files->answer = write_file(QStringLiteral("new.txt"), "imported");
    section->import_button->click();
    QCOMPARE(box->toPlainText(), QStringLiteral("imported"));
    // One undo brings back the whole previous text, so the import was a single undo step, and the
    // count of 2 is reported.
    section->undo_action->trigger();
    QCOMPARE(box->toPlainText(), QStringLiteral("mine\n\nkept"));
    QCOMPARE(changes.last(), 2);
}

void PromptInputTest::import_without_prompts_reports_status_data() {
    // Each row gives the file bytes and whether the placeholder shows before the import.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("placeholder_before");

    QTest::newRow("empty file, placeholder showing") << QByteArray() << true;
    // CR LF, tabs and spaces only, so the file holds no prompt.
    QTest::newRow("whitespace only, placeholder showing") << QByteArray(" \r\n\t\n\n ") << true;
    QTest::newRow("empty file, text in editor") << QByteArray() << false;
}

void PromptInputTest::import_without_prompts_reports_status() {
    QFETCH(QByteArray, bytes);
    QFETCH(bool, placeholder_before);
    if (!placeholder_before) {
        // The rows without the placeholder start from two prompts the import must keep.
        put(QStringLiteral("keep\n\nthis"));
    }
    const QString before = box->toPlainText();
    files->answer = write_file(QStringLiteral("empty.txt"), bytes);

    section->import_button->click();
    // The status is reported once and nothing else changes: no text, no placeholder state, no
    // count and no error.
    QCOMPARE(statuses, QStringList{QStringLiteral("No prompts found.")});
    QCOMPARE(box->toPlainText(), before);
    QCOMPARE(section->placeholder_active(), placeholder_before);
    QVERIFY(changes.isEmpty());
    QVERIFY(messages->errors.isEmpty());
}

void PromptInputTest::import_of_non_utf8_file_fails_and_keeps_text() {
    put(QStringLiteral("precious"));
    // The bytes are not valid UTF-8, so reading must fail.
    files->answer = write_file(QStringLiteral("latin1.txt"), "caf\xe9 au lait\n\nna\xefve");

    section->import_button->click();
    QCOMPARE(messages->errors.size(), 1);
    const auto& error = messages->errors.first();
    // The error is parented to the section.
    QCOMPARE(error.owner, section);
    QCOMPARE(error.title, QStringLiteral("Import failed"));
    // The message starts with the fixed prefix, says the text is not UTF-8 and names the file.
    QVERIFY2(error.text.startsWith(QStringLiteral("Could not open file:\n")),
             qPrintable(error.text));
    QVERIFY2(error.text.contains(QStringLiteral("not UTF-8 text")), qPrintable(error.text));
    QVERIFY2(error.text.contains(QStringLiteral("latin1.txt")), qPrintable(error.text));
    // The old text stays and no count or status is reported.
    QCOMPARE(box->toPlainText(), QStringLiteral("precious"));
    QVERIFY(changes.isEmpty());
    QVERIFY(statuses.isEmpty());
}

void PromptInputTest::import_of_unreadable_file_names_the_system_error_data() {
    // Each row gives a file name in the test folder and the system's reason text the message must
    // carry.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("reason");

    // gone.txt is never written, so opening it fails.
    QTest::newRow("missing file") << "gone.txt"
                                  << "No such file or directory (error 2): ";
    // folder.txt is made as a directory below, so opening it as a file fails.
    QTest::newRow("a folder") << "folder.txt"
                              << "Is a directory (error 21): ";
}

void PromptInputTest::import_of_unreadable_file_names_the_system_error() {
    QFETCH(QString, name);
    QFETCH(QString, reason);
    // Made in every row; only the folder row opens it.
    QVERIFY(QDir(dir->path()).mkdir(QStringLiteral("folder.txt")));
    put(QStringLiteral("kept"));
    files->answer = dir->filePath(name);

    section->import_button->click();
    QCOMPARE(messages->errors.size(), 1);
    QCOMPARE(messages->errors.first().title, QStringLiteral("Import failed"));
    // The message is the fixed prefix, the system's reason and the full path, in that order.
    QCOMPARE(messages->errors.first().text,
             QStringLiteral("Could not open file:\n") + reason + files->answer);
    // The old text stays and no count or status is reported.
    QCOMPARE(box->toPlainText(), QStringLiteral("kept"));
    QVERIFY(changes.isEmpty());
    QVERIFY(statuses.isEmpty());
}

void PromptInputTest::cancelled_import_changes_nothing() {
    // An empty answer is the cancelled dialog.
    files->answer.clear();
    section->import_button->click();
    // The dialog is still opened once, but nothing else happens: placeholder kept, no count,
    // status or error.
    QCOMPARE(files->open_calls, 1);
    QVERIFY(section->placeholder_active());
    QVERIFY(changes.isEmpty());
    QVERIFY(statuses.isEmpty());
    QVERIFY(messages->errors.isEmpty());
}

// ---- Clear All ----------------------------------------------------------------------------

void PromptInputTest::clear_all_confirmed() {
    put(QStringLiteral("one\n\ntwo"));
    // Answers yes so the clear goes ahead.
    messages->confirm_answer = true;
    section->clear_button->click();

    // One question is asked with the title, wording and confirm label below, parented to the
    // section.
    QCOMPARE(messages->questions.size(), 1);
    const auto& question = messages->questions.first();
    QCOMPARE(question.owner, section);
    QCOMPARE(question.title, QStringLiteral("Clear prompts"));
    QCOMPARE(question.text, QStringLiteral("Remove all prompts?"));
    QCOMPARE(question.confirm_text, QStringLiteral("Clear"));

    // The content is emptied and the counter drops to a muted zero.
    QCOMPARE(section->get_prompts_text(), QString());
    QCOMPARE(section->counter_label->text(), QStringLiteral("0 prompts detected"));
    QCOMPARE(section->counter_color(), TEXT_MUTED);
    // Clear All gives the focus to the editor; it arrives through the event loop, so it is
    // awaited.
    QTRY_VERIFY(box->hasFocus());
    // The focus arrived, so the empty editor is ready for typing, not showing the placeholder.
    QVERIFY(!section->placeholder_active());
    QCOMPARE(box->toPlainText(), QString());
    // With a clear callback, Clear All calls it once and reports no count.
    QCOMPARE(clears, 1);
    QVERIFY(changes.isEmpty());

    // What was cleared comes back with Undo.
    section->undo_action->trigger();
    QCOMPARE(box->toPlainText(), QStringLiteral("one\n\ntwo"));
}

void PromptInputTest::clear_all_without_on_clear_notifies() {
    // The first section is deleted and a new one without a clear callback takes its place.
    delete section;
    section = make_section(false);
    box = section->textbox;
    // Added to the layout so it is shown in the host.
    host->layout()->addWidget(section);
    put(QStringLiteral("one"));
    messages->confirm_answer = true;

    section->clear_button->click();
    // Without a clear callback, Clear All reports a count of 0 through the change callback
    // instead.
    QCOMPARE(changes, QList<int>{0});
    QCOMPARE(clears, 0);
    QCOMPARE(section->get_prompts_text(), QString());
}

void PromptInputTest::clear_all_cancelled() {
    put(QStringLiteral("one\n\ntwo"));
    messages->confirm_answer = false;
    section->clear_button->click();
    // The question is asked, but the answer is no, so text, label and callbacks are untouched.
    QCOMPARE(messages->questions.size(), 1);
    QCOMPARE(box->toPlainText(), QStringLiteral("one\n\ntwo"));
    QCOMPARE(section->counter_label->text(), QStringLiteral("2 prompts detected"));
    QCOMPARE(clears, 0);
    QVERIFY(changes.isEmpty());
}

void PromptInputTest::clear_all_on_blank_content_asks_nothing() {
    messages->confirm_answer = true;
    // Clicked while the placeholder shows.
    section->clear_button->click();  // placeholder showing
    put(QStringLiteral(" \n\t\n "));
    // Clicked on white-space-only content; neither click asks a question, calls the clear callback
    // or reports a count.
    section->clear_button->click();  // whitespace only
    QVERIFY(messages->questions.isEmpty());
    QCOMPARE(clears, 0);
    QVERIFY(changes.isEmpty());
}

// ---- Looks and names ----------------------------------------------------------------------

void PromptInputTest::focus_look_follows_focus() {
    // Colours as drawn: the middle of each widget's left border, and just inside it.
    const auto pixel = [](QWidget* widget, int x) {
        // Grabs the widget as drawn and reads the colour halfway down at column x, as an uppercase
        // hex name.
        const QImage image = widget->grab().toImage();
        return image.pixelColor(x, image.height() / 2).name(QColor::HexRgb).toUpper();
    };
    const QString border = QString::fromLatin1(theme::BORDER);
    const QString focus = QString::fromLatin1(theme::BORDER_FOCUS);
    // Unfocused, the editor's edge is the border colour, the pixel just inside it is the input
    // background, and the frame uses the subtle border.
    QVERIFY(!box->has_focus_look());
    QCOMPARE(pixel(box, 0), border);
    QCOMPARE(pixel(box, 1), QString::fromLatin1(theme::BG_INPUT));
    QCOMPARE(pixel(section->editor_frame, 0), QString::fromLatin1(theme::BORDER_SUBTLE));
    // Saved to check the text area does not move when the focus look changes.
    const QRect viewport_before = box->viewport()->geometry();

    focus_editor();
    // Focused, both the outer pixel and the one inside it take the focus colour, and the frame's
    // edge does too.
    QVERIFY(box->has_focus_look());
    QCOMPARE(pixel(box, 0), focus);
    QCOMPARE(pixel(box, 1), focus);
    QCOMPARE(pixel(section->editor_frame, 0), focus);
    // The text area keeps its size and place, so the text never re-wraps on a focus change.
    QCOMPARE(box->viewport()->geometry(), viewport_before);

    focus_elsewhere();
    // Leaving the editor restores the unfocused border and frame colours.
    QVERIFY(!box->has_focus_look());
    QCOMPARE(pixel(box, 0), border);
    QCOMPARE(pixel(section->editor_frame, 0), QString::fromLatin1(theme::BORDER_SUBTLE));
}

void PromptInputTest::text_colour_is_drawn() {
    // The text's own colour is the brightest one in the text area: the edges of the glyphs
    // only blend it with the darker background.
    const auto brightest = [this] {
        // Grabs only the text area, without the border.
        const QImage image = box->viewport()->grab().toImage();
        // Starts at black, so a pixel replaces it only when strictly brighter by gray value.
        QRgb best = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (qGray(image.pixel(x, y)) > qGray(best)) {
                    best = image.pixel(x, y);
                }
            }
        }
        return QColor(best).name(QColor::HexRgb).toUpper();
    };
    // With the placeholder showing, its text colour is the brightest pixel.
    QCOMPARE(brightest(), TEXT_PLACEHOLDER);
    // Wide letters give solid runs of the text colour to find.
    put(QStringLiteral("MMMM WWWW"));
    QCOMPARE(brightest(), TEXT_PRIMARY);
}

void PromptInputTest::controls_are_named_and_sized() {
    // Each control with its expected object name and accessible name.
    const struct {
        QWidget* widget;
        const char* name;
        const char* accessible;
    } controls[] = {
        {section->label, "prompt_title_label", "Paste your prompts"},
        {box, "prompt_textbox", "Paste your prompts"},
        {section->import_button, "prompt_import_button", "Import .txt"},
        {section->clear_button, "prompt_clear_button", "Clear All"},
        {section->caption_label, "prompt_caption_label", "Separate prompts with one blank line."},
    };
    for (const auto& c : controls) {
        QCOMPARE(c.widget->objectName(), QString::fromLatin1(c.name));
        QCOMPARE(c.widget->accessibleName(), QString::fromLatin1(c.accessible));
    }
    // The label's buddy is the editor, so the label's shortcut moves the focus there.
    QCOMPARE(section->label->buddy(), box);
    QCOMPARE(section->counter_label->objectName(), QStringLiteral("prompt_counter_label"));
    QCOMPARE(section->context_menu->objectName(), QStringLiteral("prompt_context_menu"));
    // The toolbar buttons have fixed sizes.
    QCOMPARE(section->import_button->size(), QSize(92, 28));
    QCOMPARE(section->clear_button->size(), QSize(82, 28));
    QCOMPARE(section->toolbar->height(), theme::PROMPT_TOOLBAR_HEIGHT);
    // Lines wrap at the widget's width.
    QCOMPARE(box->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    // Undo must be on in the content document, which the undo tests rely on.
    QVERIFY(box->content_document()->isUndoRedoEnabled());

    // The buttons sit at the toolbar's right edge, 6 px apart.
    QCOMPARE(section->clear_button->geometry().right(), section->toolbar->width() - 1);
    // The gap between the buttons is the Clear button's x minus the column after the Import
    // button's right edge.
    QCOMPARE(section->clear_button->x() - section->import_button->geometry().right() - 1, 6);
    // Clicking a toolbar button leaves the focus in the editor.
    focus_editor();
    // The click opens the scripted file dialog, whose empty answer cancels it.
    QTest::mouseClick(section->import_button, Qt::LeftButton);
    // The focus stays in the editor after the button click.
    QVERIFY(box->hasFocus());
}

// Creates the application object and runs every private slot of the test class in turn.
QTEST_MAIN(PromptInputTest)
#include "test_prompt_input.moc"
