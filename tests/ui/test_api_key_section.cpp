// The API key section: masked entry, reports on key release, focus-out and the setter, the
// save button, and the rule that sizes the entry beside the button.

#include <memory>

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "ui/components/api_key.h"
#include "ui/style_sheets.h"
#include "ui/theme.h"

using orvanta::ui::ApiKeySection;
namespace theme = orvanta::theme;

namespace {

// Width the tests expect the save button to have; the entry-width rule takes it and the gap from
// the row width, so a 400 px row leaves 400 - 160 - 10 = 230 px for the entry.
constexpr int SAVE_BUTTON_WIDTH = 160;
// Space between the entry's right edge and the button's left edge, checked once the layout has
// settled.
constexpr int ENTRY_BUTTON_GAP = 10;

}  // namespace

// Every test function, and every data row of a data-driven one, gets a fresh section from init, so
// the recorded reports never carry over.
class ApiKeySectionTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void initTestCase() { orvanta::ui::install_font_substitutes(); }
    void init();
    void cleanup();

    void starts_empty_with_placeholder();
    void key_is_shown_masked_data();
    void key_is_shown_masked();
    void masked_key_cannot_be_copied_out();
    void typing_reports_trimmed_key_on_every_release_data();
    void typing_reports_trimmed_key_on_every_release();
    void focus_out_reports_trimmed_key();
    void save_hands_over_trimmed_key_data();
    void save_hands_over_trimmed_key();
    void setter_reports_like_a_change_data();
    void setter_reports_like_a_change();
    void entry_width_rule_data();
    void entry_width_rule();
    void entry_width_waits_for_a_laid_out_row();
    void row_can_shrink_after_growing();
    void controls_are_named_and_sized();

  private:
    // Owns the parent widget; the section and the second line edit are its children, so resetting
    // it deletes both.
    std::unique_ptr<QWidget> host;
    ApiKeySection* section = nullptr;
    // A second focusable widget, there only so focus can leave the entry and trigger its focus-out
    // report.
    QLineEdit* other = nullptr;
    // Each string the section's change callback reported, in order.
    QStringList changes;
    // Each string the section's save callback was given, in order.
    QStringList saves;

    void show_at_width(int width);
};

void ApiKeySectionTest::init() {
    changes.clear();
    saves.clear();
    host = std::make_unique<QWidget>();
    // The section takes its parent, then the save callback, then the change callback, as the two
    // lambdas show.
    section = new ApiKeySection(
        host.get(), [this](const QString& k) { saves << k; },
        [this](const QString& k) { changes << k; });
    other = new QLineEdit(host.get());
    other->setObjectName(QStringLiteral("elsewhere"));
}

void ApiKeySectionTest::cleanup() {
    // Deleting the host deletes its children, so the raw pointers are cleared afterwards rather
    // than left dangling.
    host.reset();
    section = nullptr;
    other = nullptr;
}

void ApiKeySectionTest::show_at_width(int width) {
    // The section fills the top 80 px and the other field sits just below it at y = 85, so neither
    // covers the other.
    host->resize(width, 120);
    section->setGeometry(0, 0, width, 80);
    other->setGeometry(0, 85, 100, 30);
    host->show();
    host->activateWindow();
    // Key and focus events only reach the widgets once the window is active, so tests that type or
    // move focus wait here first.
    QVERIFY(QTest::qWaitForWindowActive(host.get()));
}

void ApiKeySectionTest::starts_empty_with_placeholder() {
    QCOMPARE(section->get_api_key(), QString());
    QCOMPARE(section->api_entry->text(), QString());
    QCOMPARE(section->api_entry->placeholderText(), QStringLiteral("Enter your API key"));
    // Building the section reports nothing through either callback.
    QVERIFY(changes.isEmpty());
    QVERIFY(saves.isEmpty());
}

void ApiKeySectionTest::key_is_shown_masked_data() {
    QTest::addColumn<QString>("key");

    QTest::newRow("ascii key") << "sk-or-v1-abc123";
    QTest::newRow("with spaces") << "  key with spaces ";
    QTest::newRow("non-ascii") << QString::fromUtf8("ключ-é");
}

void ApiKeySectionTest::key_is_shown_masked() {
    QFETCH(QString, key);
    show_at_width(500);
    section->set_api_key(key);

    // displayText is what the field shows, not the stored text.
    const QString shown = section->api_entry->displayText();
    // One bullet (U+2022) per UTF-16 unit of the key, so "sk-or-v1-abc123" shows 15 bullets and
    // the spaces in the second row are masked as well.
    QCOMPARE(shown, QString(key.size(), QChar(0x2022)));
    QVERIFY(!shown.contains(key));
    // What is drawn is the mask too: the key's own text never reaches the screen.
    QCOMPARE(section->api_entry->echoMode(), QLineEdit::Password);
}

void ApiKeySectionTest::masked_key_cannot_be_copied_out() {
    show_at_width(500);
    // Seeding the clipboard with a known value means an unchanged clipboard proves that neither
    // copy nor cut put anything there.
    QApplication::clipboard()->setText(QStringLiteral("before"));
    section->api_entry->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(section->api_entry, QStringLiteral("secret-key"));
    // Ctrl+A selects the whole key; Ctrl+C would then copy it, but a QLineEdit in Password echo
    // mode does not copy.
    QTest::keyClick(section->api_entry, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(section->api_entry, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("before"));
    // The key itself is still held in full, only the clipboard is kept from it.
    QCOMPARE(section->get_api_key(), QStringLiteral("secret-key"));
    // Cutting removes the selection but copies nothing.
    QTest::keyClick(section->api_entry, Qt::Key_X, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("before"));
}

void ApiKeySectionTest::typing_reports_trimmed_key_on_every_release_data() {
    QTest::addColumn<QString>("typed");

    QTest::newRow("key") << "abc";
    QTest::newRow("spaces around") << "  sk-1  ";
    QTest::newRow("spaces only") << "  ";
}

void ApiKeySectionTest::typing_reports_trimmed_key_on_every_release() {
    QFETCH(QString, typed);
    show_at_width(500);
    section->api_entry->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(section->api_entry, typed);

    // QTest::keyClicks sends a press and a release for each character, and each release reports
    // once, so a three-character string gives three reports.
    QCOMPARE(changes.size(), typed.size());
    for (qsizetype i = 0; i < typed.size(); ++i) {
        // Each report is the text typed so far, trimmed: for "  sk-1  " the third report is "s"
        // (from "  s") and the last two are "sk-1"; for "  " both reports are empty strings.
        QCOMPARE(changes[i], typed.left(i + 1).trimmed());
    }
    // A released key that changed nothing reports as well.
    QTest::keyClick(section->api_entry, Qt::Key_Home);
    QCOMPARE(changes.size(), typed.size() + 1);
    QCOMPARE(changes.last(), typed.trimmed());
    QVERIFY(saves.isEmpty());
}

void ApiKeySectionTest::focus_out_reports_trimmed_key() {
    show_at_width(500);
    section->api_entry->setFocus(Qt::TabFocusReason);
    // An em space and a tab are whitespace to QString::trimmed as well. setText sends no key
    // release, so nothing is reported yet.
    section->api_entry->setText(QString::fromUtf8("\u2003key-9\t"));
    QVERIFY(changes.isEmpty());
    // Moving focus to the other field makes the entry lose focus, which reports the trimmed text
    // once.
    other->setFocus(Qt::TabFocusReason);
    QCOMPARE(changes, QStringList{QStringLiteral("key-9")});
}

void ApiKeySectionTest::save_hands_over_trimmed_key_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("saved");

    QTest::newRow("empty field") << ""
                                 << "";
    QTest::newRow("spaces only") << "   "
                                 << "";
    QTest::newRow("spaces around") << "  sk-or-v1-xyz "
                                   << "sk-or-v1-xyz";
    QTest::newRow("plain") << "sk-proj-123"
                           << "sk-proj-123";
}

void ApiKeySectionTest::save_hands_over_trimmed_key() {
    QFETCH(QString, text);
    QFETCH(QString, saved);
    show_at_width(500);
    // Set directly, so no change is reported; the save still trims what is in the field.
    section->api_entry->setText(text);
    QTest::mouseClick(section->save_button, Qt::LeftButton);
    // Even an empty or all-space field is handed over, as an empty string, rather than skipped.
    QCOMPARE(saves, QStringList{saved});

    // By keyboard: Tab to the button, Space presses it.
    section->save_button->setFocus(Qt::TabFocusReason);
    QTest::keyClick(section->save_button, Qt::Key_Space);
    // The extra parentheses keep the braced list's comma from splitting the macro's arguments.
    QCOMPARE(saves, (QStringList{saved, saved}));
}

void ApiKeySectionTest::setter_reports_like_a_change_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("reported");

    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("key") << "sk-1"
                         << "sk-1";
    QTest::newRow("key with spaces") << " sk-2 "
                                     << "sk-2";
}

void ApiKeySectionTest::setter_reports_like_a_change() {
    QFETCH(QString, key);
    QFETCH(QString, reported);
    // The section is never shown here, so the setter has to report on a hidden widget; this
    // setText reports nothing, leaving only the setter's report in the list.
    section->api_entry->setText(QStringLiteral("previous"));
    section->set_api_key(key);
    // The field keeps the setter's text as given, spaces included; only the report is trimmed.
    QCOMPARE(section->api_entry->text(), key);
    QCOMPARE(changes, QStringList{reported});
    QVERIFY(saves.isEmpty());
}

void ApiKeySectionTest::entry_width_rule_data() {
    QTest::addColumn<int>("frame_width");
    QTest::addColumn<bool>("sized");

    // The rule sizes the entry only when more than 80 px remain beside the button: 200 - 170 = 30
    // and 250 - 170 = 80 are declined, 251 - 170 = 81 is sized.
    QTest::newRow("200 px: too narrow") << 200 << false;
    QTest::newRow("250 px: 80 px left, not more") << 250 << false;
    QTest::newRow("251 px: 81 px left") << 251 << true;
    QTest::newRow("400 px") << 400 << true;
    QTest::newRow("1000 px") << 1000 << true;
}

void ApiKeySectionTest::entry_width_rule() {
    QFETCH(int, frame_width);
    QFETCH(bool, sized);

    // The hint before any sizing, for comparison with the rows the rule declines.
    const int untouched = section->api_entry->sizeHint().width();
    show_at_width(frame_width);
    QCOMPARE(section->api_frame->width(), frame_width);
    const int available = frame_width - SAVE_BUTTON_WIDTH - ENTRY_BUTTON_GAP;
    if (sized) {
        // The rule runs on a later turn of the event loop, so the hint is polled until it changes.
        QTRY_COMPARE(section->api_entry->sizeHint().width(), available);
        QCOMPARE(section->api_entry->width(), available);
    } else {
        // The first idle turn after construction has run the rule as well.
        QCoreApplication::processEvents();
        QCOMPARE(section->api_entry->sizeHint().width(), untouched);
    }
    QCOMPARE(section->save_button->width(), SAVE_BUTTON_WIDTH);
    if (sized) {
        // When sized, the button sits flush against the row's right edge.
        QCOMPARE(section->save_button->x() + SAVE_BUTTON_WIDTH, frame_width);
    }
}

void ApiKeySectionTest::entry_width_waits_for_a_laid_out_row() {
    // Before the row is shown it has no width: at the first idle turn the rule sizes nothing
    // and polls again.
    const int untouched = section->api_entry->sizeHint().width();
    // The timer is found by its object name.
    auto* repoll = section->findChild<QTimer*>(QStringLiteral("api_key_width_repoll"));
    QVERIFY(repoll != nullptr);
    // Nothing polls before the event loop has run once.
    QVERIFY(!repoll->isActive());
    QCoreApplication::processEvents();
    // After one idle turn the row still has no width, so the rule has started the 10 ms repoll
    // instead of sizing.
    QVERIFY(repoll->isActive());
    QCOMPARE(repoll->interval(), 10);
    QCOMPARE(section->api_entry->sizeHint().width(), untouched);

    show_at_width(400);
    // A 400 px row gives 400 - 160 - 10 = 230.
    QTRY_COMPARE(section->api_entry->sizeHint().width(), 230);
    // Once the row has a width the polling ends.
    QTRY_VERIFY(!repoll->isActive());
}

void ApiKeySectionTest::row_can_shrink_after_growing() {
    show_at_width(900);
    // 900 - 160 - 10 = 730.
    QTRY_COMPARE(section->api_entry->sizeHint().width(), 730);

    // The rule asks for a width, never insists on one: the row follows a narrower window.
    host->resize(500, 120);
    section->setGeometry(0, 0, 500, 80);
    QTRY_COMPARE(section->api_frame->width(), 500);
    // After shrinking, 500 - 160 - 10 = 330: the hint follows the narrower row.
    QTRY_COMPARE(section->api_entry->sizeHint().width(), 330);
    QCOMPARE(section->api_entry->width(), 330);
    // The frame's minimum is below the new width, so the earlier 730 px hint set no floor that
    // would keep the row wide.
    QVERIFY(section->api_frame->minimumSizeHint().width() < 500);
}

void ApiKeySectionTest::controls_are_named_and_sized() {
    show_at_width(600);
    QCOMPARE(section->label->text(), QStringLiteral("API Key"));
    // The label's buddy is the entry, so the label's mnemonic moves focus to it.
    QCOMPARE(section->label->buddy(), section->api_entry);
    QCOMPARE(section->api_entry->accessibleName(), QStringLiteral("API Key"));
    // The entry is reachable under both member names and both point to one widget.
    QCOMPARE(section->entry, section->api_entry);
    QCOMPARE(section->api_entry->objectName(), QStringLiteral("api_key_entry"));
    QCOMPARE(section->save_button->text(), QStringLiteral("Save API Key"));
    QCOMPARE(section->save_button->accessibleName(), QStringLiteral("Save API Key"));
    QCOMPARE(section->save_button->objectName(), QStringLiteral("save_api_key_button"));
    QCOMPARE(section->api_entry->height(), theme::CONTROL_HEIGHT);
    QCOMPARE(section->save_button->height(), theme::CONTROL_HEIGHT);
    // Polled, since the final positions depend on a layout pass that may come after the show.
    QTRY_COMPARE(
        section->save_button->x() - (section->api_entry->x() + section->api_entry->width()),
        ENTRY_BUTTON_GAP);
}

// QTEST_MAIN supplies main, which creates the QApplication and runs every private slot above as a
// test.
QTEST_MAIN(ApiKeySectionTest)
#include "test_api_key_section.moc"
