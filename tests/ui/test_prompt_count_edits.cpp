// The prompt counter is kept edit by edit rather than by parsing the whole text on every key.
// These tests hold it to the full parse through every kind of edit the editor takes, and hold
// each edit to measuring only the paragraphs it touched.

#include <memory>
#include <random>
#include <string>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

#include "core/prompts/prompt_parser.h"
#include "platform/dialogs.h"
#include "ui/components/prompt_input.h"
#include "ui/components/prompt_text_box.h"
#include "ui/style_sheets.h"

using orvanta::ui::PromptInputSection;

namespace {

// Every "Clear All" is confirmed.
class ConfirmingDialogs : public orvanta::platform::MessageDialogs {
  public:
    // Error messages are dropped: the random run checks only the kept count and the reported
    // counts, never the wording of a failure.
    void show_error(QWidget*, const QString&, const QString&) override {}
    // Every confirmation is answered yes, so a Clear All on non-blank content always empties the
    // editor; this is what keeps the random text under MOST_CHARACTERS.
    bool confirm(QWidget*, const QString&, const QString&, const QString&) override { return true; }
};

// What a full parse of the editor's content finds.
int parsed_count(const PromptInputSection& section) {
    // While the placeholder shows, the editor holds placeholder text rather than the user's, so
    // the expected count is zero instead of a parse of that text.
    if (section.placeholder_active()) {
        return 0;
    }
    // The plain text is converted to a UTF-8 std::string because the core parser takes
    // std::string, not QString.
    const std::string text = section.textbox->content_document()->toPlainText().toStdString();
    // The expected count is the number of prompts the full parse returns, cast to int to match
    // prompt_count() and the reported counts.
    return static_cast<int>(orvanta::parse_prompts(text).size());
}

// Edits of every kind the editor takes, chosen at random from a fixed seed.
enum class Edit {
    // Types one short string picked from a fixed list in apply, one key click per character.
    type_text,
    type_return,
    type_shift_return,
    backspace,
    delete_key,
    // The paste edits paste whatever random_text put on the clipboard just before the edit.
    paste_key,
    paste_menu,
    cut_key,
    // This edit and redo_call, set_plain_text and leave_and_return act on the editor by direct
    // call or by focus, so apply returns false for them and only the kept count is compared.
    insert_plain_text,
    undo_key,
    undo_menu,
    redo_key,
    redo_call,
    clear_all,
    set_prompts_text,
    set_plain_text,
    leave_and_return,
    // Not an edit: it is the number of edit kinds, used as the modulus when an edit is drawn, so
    // it must stay the last enumerator.
    edit_count
};

}  // namespace

// Drives one section through thousands of random edits and compares its kept count with a full
// parse after each one, then checks on a 2000-prompt text that single edits re-measure only a few
// paragraphs.
class PromptCountEditsTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    // Runs once before the first test, ahead of every widget the tests build.
    void initTestCase() { orvanta::ui::install_font_substitutes(); }
    // Builds a fresh shown host window with the section in it and gives the editor focus before
    // each test.
    void init();
    void cleanup();

    void count_follows_random_edits();
    void an_edit_measures_only_what_it_touched_data();
    void an_edit_measures_only_what_it_touched();

  private:
    // Joins up to eleven pieces picked at random, so the result may also be empty.
    QString random_text();
    // Sets a random cursor position, and one time in three a random selection, before each random
    // edit.
    void select_at_random();
    // Returns whether the section reported a count for the edit. A paste pastes what the
    // clipboard holds.
    bool apply(Edit edit);

    // A fixed seed makes every run draw the same edits, texts and selections, so the step number
    // in a failure message is enough to reproduce it.
    std::mt19937 random{20261217};
    // Owns the line edit and the section, so deleting it in cleanup frees both.
    QWidget* host = nullptr;
    // A second widget that can take the focus, so leave_and_return can make the editor lose focus
    // and regain it.
    QLineEdit* other = nullptr;
    PromptInputSection* section = nullptr;
    orvanta::ui::PromptTextBox* box = nullptr;
    // Every count the section reported through its change callback, in order; it is cleared before
    // each edit so it holds only that edit's reports.
    QList<int> changes;
};

// Each test gets new widgets, so no undo history, selection or placeholder state carries over from
// the test before.
void PromptCountEditsTest::init() {
    changes.clear();
    host = new QWidget;
    host->resize(420, 640);
    auto* layout = new QVBoxLayout(host);
    other = new QLineEdit(host);
    layout->addWidget(other);
    // No "clear" callback: a "Clear All" reports its count like any other edit.
    section = new PromptInputSection(
        host, [this](int count) { changes << count; }, {}, {}, nullptr,
        std::make_shared<ConfirmingDialogs>());
    // Stretch factor 1 gives the section all the height the line edit leaves free.
    layout->addWidget(section, 1);
    box = section->textbox;
    // Key clicks reach the editor only in an active window, so the test waits for activation
    // before setting the focus.
    host->show();
    QVERIFY(QTest::qWaitForWindowActive(host));
    box->setFocus(Qt::MouseFocusReason);
    // The focus arrives through the event loop, so the check is retried until it holds.
    QTRY_VERIFY(box->hasFocus());
}

// Clearing the pointers keeps any later use from reaching deleted widgets.
void PromptCountEditsTest::cleanup() {
    delete host;
    host = nullptr;
    section = nullptr;
    box = nullptr;
}

// Text with prompts over one or more lines, blank lines, lines of white space of every kind
// (no-break and ideographic spaces among them), CR LF, lone CR and the editor's own line and
// paragraph separators.
QString PromptCountEditsTest::random_text() {
    // Newline appears twice in the list, so it is drawn twice as often as any other single piece.
    static const QString PIECES[] = {
        QStringLiteral("a"),          QStringLiteral("word"),      QStringLiteral(" "),
        QStringLiteral("\t"),         QStringLiteral("\n"),        QStringLiteral("\n"),
        QStringLiteral("\r\n"),       QStringLiteral("\r"),        QStringLiteral("\n\n"),
        QStringLiteral("\n \t\n"),    QStringLiteral("\r\n\r\n"),  QString(QChar(0x00A0)),
        QString(QChar(0x3000)),       QString(QChar(0x2028)),      QString(QChar(0x2029)),
        QString(QChar(0x200B)),       QString(QChar(0x0085)),      QStringLiteral("\n\u3000\n"),
        QStringLiteral("\n\u00a0\n"), QStringLiteral("caf\u00e9"),
    };
    QString text;
    // The count is in 0..11, so an empty text is a possible result.
    const auto pieces = random() % 12;
    for (unsigned i = 0; i < pieces; ++i) {
        text += PIECES[random() % std::size(PIECES)];
    }
    return text;
}

void PromptCountEditsTest::select_at_random() {
    // No cursor is set while the placeholder shows, so the next edit acts on the editor as the
    // placeholder left it.
    if (section->placeholder_active()) {
        return;
    }
    // characterCount includes the final paragraph separator, so subtracting one gives the last
    // valid cursor position; for "ab" the count is 3 and end is 2, allowing positions 0, 1 and 2.
    const int end = box->document()->characterCount() - 1;
    QTextCursor cursor = box->textCursor();
    // The modulus end + 1 keeps the position in 0..end.
    const int position = static_cast<int>(random() % static_cast<unsigned>(end + 1));
    cursor.setPosition(position);
    // The second position may come before the first or equal it, so selections can run backward or
    // be empty.
    if (random() % 3 == 0) {
        const int anchor = static_cast<int>(random() % static_cast<unsigned>(end + 1));
        cursor.setPosition(anchor, QTextCursor::KeepAnchor);
    }
    box->setTextCursor(cursor);
}

// Performs one edit and returns true only when the section is expected to report a count for it
// through the change callback.
bool PromptCountEditsTest::apply(Edit edit) {
    switch (edit) {
        case Edit::type_text: {
            static const char* const TYPED[] = {"x", " ", "ab", "\t", "  "};
            // The picked string is typed as separate key clicks, and each click releases its key.
            QTest::keyClicks(box, QString::fromLatin1(TYPED[random() % std::size(TYPED)]));
            return true;
        }
        case Edit::type_return:
            QTest::keyClick(box, Qt::Key_Return);
            return true;
        case Edit::type_shift_return:
            QTest::keyClick(box, Qt::Key_Return, Qt::ShiftModifier);
            return true;
        case Edit::backspace:
            QTest::keyClick(box, Qt::Key_Backspace);
            return true;
        case Edit::delete_key:
            QTest::keyClick(box, Qt::Key_Delete);
            return true;
        case Edit::paste_key:
            QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
            return true;
        case Edit::paste_menu:
            section->paste_action->trigger();
            return true;
        case Edit::cut_key:
            QTest::keyClick(box, Qt::Key_X, Qt::ControlModifier);
            return true;
        case Edit::insert_plain_text:
            if (!section->placeholder_active()) {
                // Skipped while the placeholder shows, so that placeholder text never becomes part
                // of the user's content.
                box->insertPlainText(random_text());
            }
            return false;
        case Edit::undo_key:
            QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);
            return true;
        case Edit::undo_menu:
            section->undo_action->trigger();
            return true;
        case Edit::redo_key:
            QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
            return true;
        case Edit::redo_call:
            if (!section->placeholder_active()) {
                box->redo();
            }
            return false;
        // ConfirmingDialogs answers yes, and this section has no clear callback, so non-blank
        // content is emptied and reported as a count.
        case Edit::clear_all:
            section->clear_button->click();
            // Blank content asks nothing and reports nothing.
            return !changes.isEmpty();
        case Edit::set_prompts_text:
            // Three random texts joined give up to 33 pieces.
            section->set_prompts_text(random_text() + random_text() + random_text());
            return true;
        case Edit::set_plain_text:
            if (!section->placeholder_active()) {
                box->setPlainText(random_text() + random_text());
            }
            return false;
        case Edit::leave_and_return:
            // The tab reason moves the focus to the line edit, and the mouse reason then brings it
            // back to the editor.
            other->setFocus(Qt::TabFocusReason);
            box->setFocus(Qt::MouseFocusReason);
            return false;
        case Edit::edit_count:
            // edit_count is never a real edit; it falls through to return false.
            break;
    }
    return false;
}

// Each step draws an edit, applies it, and compares the kept count with a full parse; where the
// edit reports, it also checks the last reported count and the counter label.
void PromptCountEditsTest::count_follows_random_edits() {
    constexpr int EDITS = 3000;
    // Long enough to hold many prompts, short enough that a full parse per step stays quick.
    constexpr int MOST_CHARACTERS = 1500;
    for (int step = 0; step < EDITS; ++step) {
        // The modulo keeps the drawn value within the real edit kinds.
        auto edit = static_cast<Edit>(random() % static_cast<unsigned>(Edit::edit_count));
        // Once the text grows past the limit the drawn edit is replaced by Clear All, which
        // empties it.
        if (box->document()->characterCount() > MOST_CHARACTERS) {
            edit = Edit::clear_all;
        }
        // The order matters: selection and clipboard are set first, then changes is cleared, so
        // changes holds only what this edit reports.
        select_at_random();
        QApplication::clipboard()->setText(random_text());
        changes.clear();
        const bool reports = apply(edit);

        const int expected = parsed_count(*section);
        // Step, edit number and full text go into the failure message so a failing step can be
        // found and rerun.
        const QString where = QStringLiteral("step %1, edit %2, text \"%3\"")
                                  .arg(step)
                                  .arg(static_cast<int>(edit))
                                  .arg(box->content_document()->toPlainText());
        // Checked after every edit, including edits that report nothing, since the kept count must
        // match the parse either way.
        QVERIFY2(section->prompt_count() == expected,
                 qPrintable(QStringLiteral("kept %1, parsed %2 at %3")
                                .arg(section->prompt_count())
                                .arg(expected)
                                .arg(where)));
        // Where the edit reports, its last report and the shown label must both agree with the
        // full parse.
        if (reports) {
            QVERIFY2(!changes.isEmpty() && changes.last() == expected, qPrintable(where));
            QCOMPARE(section->counter_label->text(),
                     QString::fromStdString(orvanta::format_prompt_count(expected)));
        }
    }
}

// Each row names an edit, the clipboard text it may paste, and the most paragraphs it may
// re-measure.
void PromptCountEditsTest::an_edit_measures_only_what_it_touched_data() {
    QTest::addColumn<int>("edit");
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<int>("most_paragraphs");

    QTest::newRow("a letter") << int(Edit::type_text) << QString() << 1;
    // Return splits one paragraph into two, so up to two are measured.
    QTest::newRow("Return") << int(Edit::type_return) << QString() << 2;
    // Shift+Return breaks the line inside the same paragraph, so only one is measured.
    QTest::newRow("Shift+Return") << int(Edit::type_shift_return) << QString() << 1;
    QTest::newRow("Backspace") << int(Edit::backspace) << QString() << 1;
    QTest::newRow("Delete") << int(Edit::delete_key) << QString() << 1;
    // The pasted text becomes three paragraphs, the middle one holding a single space, so up to
    // three are measured.
    QTest::newRow("paste of three paragraphs")
        << int(Edit::paste_key) << QStringLiteral("one\n \ntwo") << 3;
    // Undo removes the letter typed before the edit, which touched a single paragraph.
    QTest::newRow("Undo") << int(Edit::undo_key) << QString() << 1;
}

// Loads 2000 two-line prompts, edits once in the middle, and checks that the paragraphs measured
// grew by at least one and at most the row's bound while the count still equals a full parse.
void PromptCountEditsTest::an_edit_measures_only_what_it_touched() {
    QFETCH(int, edit);
    QFETCH(QString, clipboard);
    QFETCH(int, most_paragraphs);

    QStringList prompts;
    // Each prompt takes three paragraphs (two lines and the blank line after it, the last has
    // none), 5999 in all.
    for (int i = 0; i < 2000; ++i) {
        prompts << QStringLiteral("prompt %1\nsecond line").arg(i);
    }
    section->set_prompts_text(prompts.join(QStringLiteral("\n\n")));
    QCOMPARE(section->prompt_count(), 2000);
    QTextCursor cursor = box->textCursor();
    // Prompt i starts at paragraph 3i, so paragraph 3000 is the first line of prompt 1000, well
    // inside the text.
    cursor.setPosition(box->document()->findBlockByNumber(3000).position());
    box->setTextCursor(cursor);
    // Something to undo: a letter typed here.
    QTest::keyClicks(box, QStringLiteral("y"));
    // Set after the typed letter so the paste rows paste this text.
    QApplication::clipboard()->setText(clipboard);
    changes.clear();

    // The measured count is cumulative, so the edit's share is the difference from this value.
    const std::size_t measured_before = box->paragraphs_measured();
    apply(static_cast<Edit>(edit));
    // At least one paragraph must be measured, which shows the edit was handled by re-measuring
    // rather than left alone.
    QVERIFY(box->paragraphs_measured() > measured_before);
    // The upper bound shows the edit did not re-measure the thousands of untouched paragraphs.
    QVERIFY(box->paragraphs_measured() - measured_before <=
            static_cast<std::size_t>(most_paragraphs));
    QCOMPARE(section->prompt_count(), parsed_count(*section));
    QCOMPARE(changes.last(), parsed_count(*section));
}

// Creates the application object and runs every private slot of the test class in turn.
QTEST_MAIN(PromptCountEditsTest)
#include "test_prompt_count_edits.moc"
