// How the window ends a batch that could not run as asked: no thread to be had for it, and a
// service that refuses access for a reason other than the key.

#include <functional>
#include <memory>
#include <system_error>
#include <thread>

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "core/providers/exceptions.h"
#include "ui/components/api_key.h"
#include "ui/components/create_button.h"
#include "ui/components/prompt_input.h"
#include "ui/components/settings_panel.h"
#include "ui/main_window.h"
#include "ui/style_sheets.h"
#include "window_fixture.h"

using orvanta::test::AdapterCall;
using orvanta::test::ScriptedService;
using orvanta::test::StatusRecorder;
using orvanta::test::WindowHarness;
using orvanta::ui::MainWindow;

// Each test opens its own MainWindow on a fresh harness; cleanup drops the recorder first, then
// deletes the window it observes, then the harness that provides the window's services.
class BatchEndingsTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void initTestCase() { orvanta::ui::install_font_substitutes(); }
    void init() { harness = std::make_unique<WindowHarness>(); }
    void cleanup() {
        recorder.reset();
        delete window;
        window = nullptr;
        harness.reset();
    }

    void no_thread_for_the_batch_is_a_clear_message_and_an_idle_window();
    void denied_access_shows_the_services_reason();

  private:
    // Every test window gets two prompts separated by a blank line and a typed key, so the create
    // button has everything a batch needs.
    void open_window(orvanta::ui::WindowServices services) {
        window = new MainWindow(std::move(services));
        recorder = std::make_unique<StatusRecorder>(window->settings_panel->create_button);
        window->show();
        window->prompt_input->set_prompts_text(QStringLiteral("A fox\n\nA whale"));
        window->settings_panel->api_key->set_api_key(QStringLiteral("sk-typed"));
    }
    void click_create() {
        auto* button = window->settings_panel->create_button->button;
        // Clicks at the button's centre, where a real click would land.
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    }

    std::unique_ptr<WindowHarness> harness;
    MainWindow* window = nullptr;
    std::unique_ptr<StatusRecorder> recorder;
};

void BatchEndingsTest::no_thread_for_the_batch_is_a_clear_message_and_an_idle_window() {
    auto services = harness->services();
    int refused = 0;
    // Stands in for a thread start that fails: std::thread reports a lack of resources by throwing
    // std::system_error, and the counter shows how often a start was attempted.
    services.start_thread = [&refused](std::function<void()>) -> std::thread {
        ++refused;
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    };
    open_window(std::move(services));
    click_create();

    // One attempt only: the window does not retry the start.
    QCOMPARE(refused, 1);
    QVERIFY(!window->is_generating());
    const QString shown = window->settings_panel->create_button->status_label->text();
    QVERIFY2(shown.startsWith(QStringLiteral("Unknown error. Could not start the batch: ")),
             qPrintable(shown));
    // The button is back to its idle text and enabled, so the user can try again straight away.
    QCOMPARE(window->settings_panel->create_button->button->text(), orvanta::ui::DEFAULT_TEXT);
    QVERIFY(window->settings_panel->create_button->is_enabled());
    // No thread ran, so the service was never called.
    QVERIFY(harness->service->calls().empty());
}

void BatchEndingsTest::denied_access_shows_the_services_reason() {
    const QString reason = QString::fromUtf8(
        "❌ Access denied: Your organization must be verified to use the model `gpt-image-1`.");
    // The service refuses with the same exception type as a rejected key, but carrying its own
    // message.
    harness->service = std::make_shared<ScriptedService>([reason](const AdapterCall&, int) {
        throw orvanta::InvalidApiKeyError(reason.toStdString());
    });
    open_window(harness->services());
    click_create();
    QTRY_VERIFY(!window->is_generating());
    // The service's own reason is shown unchanged, not the generic invalid-key message.
    QCOMPARE(window->settings_panel->create_button->status_label->text(), reason);
    QVERIFY(!recorder->messages.contains(QString::fromUtf8("❌ Invalid API Key")));
    // The batch ended at once, as for a rejected key.
    QCOMPARE(harness->service->calls().size(), std::size_t{1});
}

QTEST_MAIN(BatchEndingsTest)
#include "test_batch_endings.moc"
