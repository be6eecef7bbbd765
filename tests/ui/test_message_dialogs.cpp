/*
 * Tests the styled message dialogs: first the centred_over placement helper and wrap_lines text
 * wrapping as plain functions, then the error and confirmation dialogs' fixed sizes, button
 * styling and layout offsets. It also checks how each way of dismissing a dialog sets its result.
 * Each test gets a fresh, shown top-level window from init(), with an owner child at an odd size
 * and offset, and cleanup() deletes that window. Blocking calls through StyledMessageDialogs are
 * answered by when_modal_opens, a timer whose ticks run inside the dialog's nested event loop.
 */
#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "ui/components/message_dialogs.h"
#include "ui/style_sheets.h"
#include "ui/theme.h"

using orvanta::ui::MessageDialog;
namespace theme = orvanta::theme;

namespace {

// Runs `act` on the application's modal dialog as soon as one is open.
void when_modal_opens(std::function<void(MessageDialog*)> act) {
    // The timer has no parent and must be armed before the blocking call, because exec() does not
    // return until the dialog closes; its ticks then run inside the dialog's own event loop.
    auto* poll = new QTimer;
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, [poll, act] {
        // Until the dialog is open, activeModalWidget() is null or another widget, so the cast
        // fails and the timer ticks again 5 ms later.
        if (auto* dialog = qobject_cast<MessageDialog*>(QApplication::activeModalWidget())) {
            // Stopping before act runs keeps the timer from firing again. deleteLater frees the
            // parentless timer once control returns to the event loop.
            poll->stop();
            poll->deleteLater();
            act(dialog);
        }
    });
    poll->start();
}

}  // namespace

class MessageDialogsTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void initTestCase() { orvanta::ui::install_font_substitutes(); }
    void init();
    void cleanup();

    void centred_over_rounds_halves_down_data();
    void centred_over_rounds_halves_down();
    void long_lines_wrap_within_width();
    void error_dialog_look();
    void long_error_message_makes_the_dialog_taller();
    void confirmation_dialog_look();
    void confirmation_answers_data();
    void confirmation_answers();
    void real_dialogs_wait_for_the_answer();

  private:
    QWidget* window = nullptr;
    QWidget* owner = nullptr;
};

void MessageDialogsTest::init() {
    window = new QWidget;
    window->setGeometry(100, 80, 900, 600);
    owner = new QWidget(window);
    // Sizes of 301 × 501 put the owner's centre on a half pixel for a 360 × 150 dialog, so
    // placement exercises the round-down rule. The 40, 30 offset makes global coordinates differ
    // from local ones.
    owner->setGeometry(40, 30, 301, 501);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
}

void MessageDialogsTest::cleanup() {
    // Deleting the window also deletes owner, its child. Dialogs parented to owner are held in a
    // unique_ptr inside each test and destroyed when the test function returns, before this runs,
    // so they are not deleted twice.
    delete window;
    window = nullptr;
}

// Offsets are (area − dialog) / 2, rounded down. For example, 800 − 360 = 440 → 220 and 600 − 150
// = 450 → 225; for the odd sizes, 401 gives 20.5 → 20 and 201 gives 25.5 → 25.
void MessageDialogsTest::centred_over_rounds_halves_down_data() {
    QTest::addColumn<QRect>("area");
    QTest::addColumn<QPoint>("expected");

    QTest::newRow("wider owner") << QRect(100, 200, 800, 600) << QPoint(100 + 220, 200 + 225);
    QTest::newRow("odd sizes") << QRect(0, 0, 401, 201) << QPoint(20, 25);
    // Narrower than the dialog: (301 - 360) / 2 = -29.5 goes down to -30.
    QTest::newRow("narrower owner") << QRect(50, 60, 301, 149) << QPoint(50 - 30, 60 - 1);
}

void MessageDialogsTest::centred_over_rounds_halves_down() {
    QFETCH(QRect, area);
    QFETCH(QPoint, expected);
    QCOMPARE(orvanta::ui::centred_over(area, QSize(360, 150)), expected);
}

void MessageDialogsTest::long_lines_wrap_within_width() {
    const QFont font = orvanta::ui::make_font(theme::FONT_BODY);
    const QFontMetrics metrics(font);
    const QString path = QStringLiteral("/home/someone/") + QString(60, QLatin1Char('x')) +
                         QStringLiteral("/prompts.txt");
    const QString text = QStringLiteral("Could not open file:\nNo such file (error 2): ") + path;
    // 300 px is the same limit that the long-message test holds the dialog's label to.
    const QStringList lines = orvanta::ui::wrap_lines(text, font, 300);
    QVERIFY(lines.size() >= 3);
    // The explicit newline ends the first line, so the heading stays on a line of its own.
    QCOMPARE(lines.first(), QStringLiteral("Could not open file:"));
    for (const QString& line : lines) {
        QVERIFY2(metrics.horizontalAdvance(line) <= 300, qPrintable(line));
    }
    // Nothing is lost but the spaces the lines were broken at.
    QString joined = lines.mid(1).join(QString());
    QCOMPARE(joined.remove(QLatin1Char(' ')),
             QString(QStringLiteral("No such file (error 2): ") + path).remove(QLatin1Char(' ')));
    // Consecutive newlines keep an empty line rather than collapsing into one break.
    QCOMPARE(orvanta::ui::wrap_lines(QStringLiteral("a\n\nb"), font, 300),
             (QStringList{"a", "", "b"}));
}

void MessageDialogsTest::error_dialog_look() {
    std::unique_ptr<MessageDialog> dialog(
        MessageDialog::error(owner, QStringLiteral("Import failed"), QStringLiteral("Short.")));
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Import failed"));
    QCOMPARE(dialog->size(), QSize(360, 150));
    // Equal minimum and maximum sizes make the dialog fixed-size.
    QCOMPARE(dialog->minimumSize(), dialog->maximumSize());
    QVERIFY(dialog->isModal());
    QCOMPARE(dialog->parentWidget(), owner);
    // The position is checked against the owner's rectangle in global coordinates, since the
    // dialog is a top-level window.
    QCOMPARE(dialog->pos(),
             orvanta::ui::centred_over(QRect(owner->mapToGlobal(QPoint(0, 0)), owner->size()),
                                       QSize(360, 150)));
    QCOMPARE(dialog->message_label->text(), QStringLiteral("Short."));
    QCOMPARE(dialog->message_label->accessibleName(), QStringLiteral("Short."));
    QCOMPARE(dialog->ok_button->text(), QStringLiteral("OK"));
    QCOMPARE(dialog->ok_button->size(), QSize(110, 36));
    QVERIFY(dialog->styleSheet().contains(QLatin1String(theme::BG_SURFACE)));
    // An error dialog builds only the OK button, so the confirmation members stay null.
    QVERIFY(dialog->cancel_button == nullptr && dialog->confirm_button == nullptr);

    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    // The message sits 28 px from the top, the button 20 px above the bottom of its content.
    QCOMPARE(dialog->message_label->y(), 28);
    // The button sits 22 px below the label, and its x of (360 − 110) / 2 = 125 centres it.
    QCOMPARE(dialog->ok_button->y(), 28 + dialog->message_label->height() + 22);
    QCOMPARE(dialog->ok_button->x(), (360 - 110) / 2);
    QTest::mouseClick(dialog->ok_button, Qt::LeftButton);
    // Clicking OK accepts and hides the dialog without deleting it; the unique_ptr still owns it.
    QCOMPARE(dialog->result(), int(QDialog::Accepted));
    QVERIFY(!dialog->isVisible());
}

void MessageDialogsTest::long_error_message_makes_the_dialog_taller() {
    const QString message = QStringLiteral("Could not open file:\nPermission denied (error 13): ") +
                            QStringLiteral("/very/long/folder/name/") +
                            QString(80, QLatin1Char('p')) + QStringLiteral(".txt");
    std::unique_ptr<MessageDialog> dialog(
        MessageDialog::error(owner, QStringLiteral("Import failed"), message));
    QCOMPARE(dialog->width(), 360);
    // The width stays fixed at 360, so a wrapped message grows the height instead.
    QVERIFY(dialog->height() > 150);
    QVERIFY(dialog->message_label->width() <= 300);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    // At least 20 px is kept below the button, and the label ends above the button, so longer text
    // never overlaps it.
    QVERIFY(dialog->ok_button->geometry().bottom() + 20 < dialog->height());
    QVERIFY(dialog->message_label->geometry().bottom() < dialog->ok_button->y());
}

void MessageDialogsTest::confirmation_dialog_look() {
    std::unique_ptr<MessageDialog> dialog(MessageDialog::confirmation(
        owner, QStringLiteral("Clear prompts"), QStringLiteral("Remove all prompts?"),
        QStringLiteral("Clear")));
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Clear prompts"));
    QCOMPARE(dialog->size(), QSize(360, 150));
    QCOMPARE(dialog->message_label->text(), QStringLiteral("Remove all prompts?"));
    QCOMPARE(dialog->cancel_button->text(), QStringLiteral("Cancel"));
    QCOMPARE(dialog->confirm_button->text(), QStringLiteral("Clear"));
    QCOMPARE(dialog->confirm_button->accessibleName(), QStringLiteral("Clear"));
    // Cancel uses the primary text colour and the confirming action the secondary one, as read
    // from their stylesheets.
    QVERIFY(dialog->cancel_button->styleSheet().contains(
        QStringLiteral("color: %1;").arg(theme::TEXT_PRIMARY)));
    QVERIFY(dialog->confirm_button->styleSheet().contains(
        QStringLiteral("color: %1;").arg(theme::TEXT_SECONDARY)));
    // Enter does the harmless thing.
    QVERIFY(dialog->cancel_button->isDefault());

    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    const QPoint cancel = dialog->cancel_button->mapTo(dialog.get(), QPoint(0, 0));
    const QPoint confirm = dialog->confirm_button->mapTo(dialog.get(), QPoint(0, 0));
    QCOMPARE(cancel.x(), 24);
    // Both buttons are 110 px wide and inset 24 px from the sides, so confirm's right edge is at
    // 360 − 24 = 336.
    QCOMPARE(confirm.x() + 110, 360 - 24);
    QCOMPARE(cancel.y(), confirm.y());
    QCOMPARE(dialog->message_label->x(), (360 - dialog->message_label->width()) / 2);
}

void MessageDialogsTest::confirmation_answers_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("result");

    // Only clicking the confirm button accepts; Cancel, closing the window and Escape all reject.
    QTest::newRow("Clear") << "confirm" << int(QDialog::Accepted);
    QTest::newRow("Cancel") << "cancel" << int(QDialog::Rejected);
    QTest::newRow("close control") << "close" << int(QDialog::Rejected);
    QTest::newRow("Escape") << "escape" << int(QDialog::Rejected);
}

void MessageDialogsTest::confirmation_answers() {
    QFETCH(QString, how);
    QFETCH(int, result);
    std::unique_ptr<MessageDialog> dialog(MessageDialog::confirmation(
        owner, QStringLiteral("Clear prompts"), QStringLiteral("Remove all prompts?"),
        QStringLiteral("Clear")));
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    if (how == QLatin1String("confirm")) {
        QTest::mouseClick(dialog->confirm_button, Qt::LeftButton);
    } else if (how == QLatin1String("cancel")) {
        QTest::mouseClick(dialog->cancel_button, Qt::LeftButton);
    } else if (how == QLatin1String("close")) {
        dialog->close();
    } else {
        QTest::keyClick(dialog.get(), Qt::Key_Escape);
    }
    QCOMPARE(dialog->result(), result);
    // Each of the four paths hides the dialog, whatever the result.
    QVERIFY(!dialog->isVisible());
}

void MessageDialogsTest::real_dialogs_wait_for_the_answer() {
    orvanta::ui::StyledMessageDialogs dialogs;
    QPointer<MessageDialog> seen;

    when_modal_opens([&seen](MessageDialog* dialog) {
        seen = dialog;
        dialog->confirm_button->click();
    });
    // confirm() blocks until the dialog closes, returning true here because the dialog was
    // accepted.
    QVERIFY(dialogs.confirm(owner, QStringLiteral("Clear prompts"),
                            QStringLiteral("Remove all prompts?"), QStringLiteral("Clear")));
    // The dialog is gone once the answer is in.
    QVERIFY(seen.isNull());

    // Closing the window counts as a refusal, so confirm() returns false.
    when_modal_opens([](MessageDialog* dialog) { dialog->close(); });
    QVERIFY(!dialogs.confirm(owner, QStringLiteral("Clear prompts"),
                             QStringLiteral("Remove all prompts?"), QStringLiteral("Clear")));

    bool closed_by_ok = false;
    when_modal_opens([&closed_by_ok](MessageDialog* dialog) {
        // The title check confirms that the dialog answered was the error dialog opened by
        // show_error.
        closed_by_ok = dialog->windowTitle() == QLatin1String("Import failed");
        dialog->ok_button->click();
    });
    dialogs.show_error(owner, QStringLiteral("Import failed"), QStringLiteral("Could not open"));
    // show_error also blocks, so closed_by_ok is already set when it returns.
    QVERIFY(closed_by_ok);
}

// QTEST_MAIN supplies main() with a QApplication, which the widgets under test need.
QTEST_MAIN(MessageDialogsTest)
#include "test_message_dialogs.moc"
