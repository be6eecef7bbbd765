// Several requests in flight from the window: the same pack as one at a time, the news in the
// same order (counter, bar, gallery, status line), and the endings the terminal's --jobs has: a
// refused key stops new requests and waits for those in flight, a rate limit holds up the
// others, "Retry failed" fills the pack, and a close leaves every saved image whole.

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "cli/pack_files.h"
#include "core/providers/exceptions.h"
#include "core/text/json_text.h"
#include "core/text/text_encoding.h"
#include "ui/batch_runner.h"
#include "ui/components/api_key.h"
#include "ui/components/create_button.h"
#include "ui/components/folder_picker.h"
#include "ui/components/image_options_dialog.h"
#include "ui/components/prompt_input.h"
#include "ui/components/settings_panel.h"
#include "ui/components/variations.h"
#include "ui/gallery_model.h"
#include "ui/main_window.h"
#include "ui/style_sheets.h"
#include "window_fixture.h"

namespace fs = std::filesystem;
using orvanta::test::AdapterCall;
using orvanta::test::Gate;
using orvanta::test::ScriptedService;
using orvanta::test::StatusRecorder;
using orvanta::test::WindowHarness;
using orvanta::ui::BatchRunner;
using orvanta::ui::GalleryModel;
using orvanta::ui::MainWindow;

namespace {

constexpr int AFTER_HOLD_MS = MainWindow::COMPLETION_HOLD_MS + 5000;

// A whole PNG as far as a pack is concerned (its signature, and the end chunk last), whose
// bytes tell every position apart, so that a file under the wrong name shows.
void write_image_of(const AdapterCall& call) {
    orvanta::test::write_bytes(call.output_path,
                               std::string("\x89PNG\r\n\x1a\n", 8) + call.prompt + ":" +
                                   call.output_path.filename().string() +
                                   std::string("\0\0\0\0IEND\xAE\x42\x60\x82", 12));
}

// How many calls are inside the service at once, at most.
class InFlight {
  public:
    void enter() {
        const std::lock_guard lock(_mutex);
        _most = std::max(_most, ++_now);
    }
    void leave() {
        const std::lock_guard lock(_mutex);
        --_now;
    }
    int most() const {
        const std::lock_guard lock(_mutex);
        return _most;
    }

  private:
    mutable std::mutex _mutex;
    int _now = 0;
    int _most = 0;
};

}  // namespace

class ParallelRequestsTest : public QObject {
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

    void four_at_a_time_make_the_pack_one_at_a_time_makes();
    void a_refused_key_stops_new_requests_and_waits_for_those_in_flight();
    void a_rate_limit_holds_up_the_other_requests();
    void retry_failed_fills_the_pack_four_at_a_time();
    void closing_leaves_the_requests_in_flight_to_finish_unheard();

  private:
    void open_window(int requests) {
        std::filesystem::create_directories(harness->settings_file().parent_path());
        orvanta::write_text(
            harness->settings_file(),
            R"({"ai_model": "SDXL", "parallel_requests": )" + std::to_string(requests) + "}");
        window = new MainWindow(harness->services());
        recorder = std::make_unique<StatusRecorder>(window->settings_panel->create_button);
        window->show();
        window->settings_panel->api_key->set_api_key(QStringLiteral("sk-typed"));
    }
    void start(const QString& prompts) {
        window->prompt_input->set_prompts_text(prompts);
        click(window->settings_panel->create_button->button);
        QVERIFY(window->is_generating());
    }
    void click(QPushButton* button) {
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    }
    void wait_for_idle() { QTRY_VERIFY_WITH_TIMEOUT(!window->is_generating(), AFTER_HOLD_MS); }
    QString status() const { return window->settings_panel->create_button->status_label->text(); }
    BatchRunner* runner() const { return window->findChild<BatchRunner*>(); }
    static QString prompts(int count) {
        QStringList list;
        for (int i = 1; i <= count; ++i) {
            list << QStringLiteral("p%1").arg(i);
        }
        return list.join(QStringLiteral("\n\n"));
    }

    std::unique_ptr<WindowHarness> harness;
    MainWindow* window = nullptr;
    std::unique_ptr<StatusRecorder> recorder;
};

void ParallelRequestsTest::four_at_a_time_make_the_pack_one_at_a_time_makes() {
    // The first four calls of the parallel batch meet inside the service before any answers:
    // four really are in flight at once.
    auto meeting = std::make_shared<Gate>();
    auto in_flight = std::make_shared<InFlight>();
    std::atomic<bool> parallel{false};
    harness->service = std::make_shared<ScriptedService>(
        [meeting, in_flight, &parallel](const AdapterCall& call, int) {
            in_flight->enter();
            if (parallel && meeting->waiting() < 4) {
                meeting->wait();
            }
            if (call.prompt == "p4") {
                in_flight->leave();
                throw orvanta::ImageGenerationError("Refused: p4");
            }
            write_image_of(call);
            in_flight->leave();
        });
    open_window(1);
    click(window->settings_panel->variations->button_for(2));

    std::map<std::string, std::map<std::string, std::string>> packs;
    for (const int requests : {1, 4}) {
        if (requests == 4) {
            // Chosen in the dialog, as a user would.
            click(window->settings_panel->variations->image_options_button);
            auto* dialog = window->findChild<orvanta::ui::ImageOptionsDialog*>();
            QVERIFY(dialog != nullptr);
            dialog->requests->setCurrentIndex(dialog->requests->findData(4));
            click(dialog->ok_button);
            parallel = true;
        }
        const std::size_t calls_before = harness->service->calls().size();
        QSignalSpy progress(runner(), &BatchRunner::progress_changed);
        QSignalSpy images(runner(), &BatchRunner::image_finished);
        recorder->messages.clear();
        start(prompts(7));
        if (requests == 4) {
            QTRY_COMPARE(meeting->waiting(), 4);
            meeting->open();
        }
        wait_for_idle();

        // The counter and the bar went up one image at a time to the total, whatever the order
        // the images finished in.
        QCOMPARE(progress.count(), 14);
        for (int i = 0; i < progress.count(); ++i) {
            QCOMPARE(progress.at(i).at(0).toInt(), i + 1);
            QCOMPARE(progress.at(i).at(1).toInt(), 14);
        }
        QCOMPARE(images.count(), 14);
        // The gallery holds every position in batch order, failed ones marked.
        GalleryModel* gallery = window->gallery_model();
        QCOMPARE(gallery->rowCount(), 14);
        for (int row = 0; row < 14; ++row) {
            const auto state = static_cast<GalleryModel::TileState>(
                gallery->index(row).data(GalleryModel::StateRole).toInt());
            QCOMPARE(state, row / 2 == 3 ? GalleryModel::TileState::failed
                                         : GalleryModel::TileState::saved);
        }
        // The summary names the first failure in batch order.
        QVERIFY2(recorder->messages.contains(QStringLiteral(
                     "2 images failed. Prompt 4 (variation 1): Refused: p4 \u2014 \"p4\"")),
                 qPrintable(recorder->messages.join(QLatin1Char('|'))));
        const auto calls = harness->service->calls();
        QCOMPARE(calls.size() - calls_before, std::size_t{14 + 2 * 3});
        const fs::path pack = calls.back().output_path.parent_path();
        packs[std::to_string(requests)] = orvanta::test::pack_contents(pack);
        QCOMPARE(orvanta::test::png_count(pack), 12);
        QCOMPARE(in_flight->most(), requests);
    }
    QCOMPARE(packs["4"], packs["1"]);
    QCOMPARE(orvanta::loads_json(packs["4"]["metadata.json"])["generated_images"].get<int>(), 12);
}

void ParallelRequestsTest::a_refused_key_stops_new_requests_and_waits_for_those_in_flight() {
    // p3's answer refuses the key while p1, p2 and p4 are still inside the service; they are let
    // go only once the window has said so.
    auto held = std::make_shared<Gate>();
    harness->service = std::make_shared<ScriptedService>([held](const AdapterCall& call, int) {
        if (call.prompt == "p3") {
            while (held->waiting() < 3) {
                std::this_thread::yield();
            }
            throw orvanta::InvalidApiKeyError("Invalid API key");
        }
        held->wait();
        write_image_of(call);
    });
    open_window(4);
    start(prompts(12));

    const QString waiting =
        QString::fromUtf8("❌ Invalid API Key: no new requests; waiting for the 3 in flight.");
    QTRY_COMPARE(status(), waiting);
    QVERIFY(window->is_generating());
    held->open();
    QTRY_VERIFY(!window->is_generating());

    // The three in flight finished and were saved; nothing was asked after the refusal, and the
    // steps of the three did not hide why the batch was ending.
    QCOMPARE(status(), QString::fromUtf8("❌ Invalid API Key"));
    QCOMPARE(harness->service->calls().size(), std::size_t{4});
    const QStringList after = recorder->messages.mid(recorder->messages.indexOf(waiting));
    QCOMPARE(after, (QStringList{waiting, QString::fromUtf8("❌ Invalid API Key")}));
    const fs::path pack = harness->service->calls().front().output_path.parent_path();
    QCOMPARE(orvanta::test::png_count(pack), 3);
    // As with one request at a time: the window's way leaves no record after a refused key,
    // and offers no retry with it.
    QVERIFY(!fs::exists(pack / "metadata.json"));
    QVERIFY(!window->settings_panel->folder_picker->retry_button->isVisible());
    QCOMPARE(window->gallery_model()->saved_count(), 3);
}

void ParallelRequestsTest::a_rate_limit_holds_up_the_other_requests() {
    // p1 is told to come back in 5 s; the pause is recorded, not slept, so the batch's clock
    // stands still and every request that starts after it waits as long. The other requests
    // are held in the service until p1 has begun its wait, so that some start after it.
    auto pauses = std::make_shared<std::vector<int>>();
    auto pauses_mutex = std::make_shared<std::mutex>();
    auto p1_waits = std::make_shared<Gate>();
    std::atomic<bool> limited{false};
    harness->service =
        std::make_shared<ScriptedService>([&limited, p1_waits](const AdapterCall& call, int) {
            if (call.prompt == "p1" && !limited.exchange(true)) {
                throw orvanta::RateLimitedError("Rate limit exceeded.", std::chrono::seconds(5));
            }
            if (call.prompt != "p1") {
                p1_waits->wait();
            }
            write_image_of(call);
        });
    orvanta::ui::WindowServices services = harness->services();
    std::filesystem::create_directories(harness->settings_file().parent_path());
    orvanta::write_text(harness->settings_file(),
                        R"({"ai_model": "SDXL", "parallel_requests": 2})");
    services.pause = [pauses, pauses_mutex, p1_waits](int seconds) {
        {
            const std::lock_guard lock(*pauses_mutex);
            pauses->push_back(seconds);
        }
        p1_waits->open();
    };
    window = new MainWindow(services);
    recorder = std::make_unique<StatusRecorder>(window->settings_panel->create_button);
    window->show();
    window->settings_panel->api_key->set_api_key(QStringLiteral("sk-typed"));
    start(prompts(6));
    wait_for_idle();

    QVERIFY2(recorder->messages.contains(
                 QString::fromUtf8("Rate limited: waiting 5 s before retrying…")),
             qPrintable(recorder->messages.join(QLatin1Char('|'))));
    QCOMPARE(window->gallery_model()->saved_count(), 6);
    const std::lock_guard lock(*pauses_mutex);
    // p1's own wait, and at least one other request held up as long before asking.
    QVERIFY2(std::count_if(pauses->begin(), pauses->end(), [](int s) { return s >= 4; }) >= 2,
             qPrintable(QString::number(static_cast<int>(pauses->size()))));
}

void ParallelRequestsTest::retry_failed_fills_the_pack_four_at_a_time() {
    std::atomic<bool> refusing{true};
    harness->service = std::make_shared<ScriptedService>([&refusing](const AdapterCall& call, int) {
        const int number = std::stoi(call.prompt.substr(1));
        if (refusing && number % 3 == 0) {
            throw orvanta::ImageGenerationError("Refused for now.");
        }
        write_image_of(call);
    });
    open_window(4);
    start(prompts(12));
    wait_for_idle();
    QPushButton* retry = window->settings_panel->folder_picker->retry_button;
    QTRY_VERIFY(retry->isVisible());
    QCOMPARE(retry->text(), QStringLiteral("Retry failed (4)"));
    const fs::path pack = harness->service->calls().front().output_path.parent_path();
    const std::size_t first_calls = harness->service->calls().size();

    refusing = false;
    QSignalSpy progress(runner(), &BatchRunner::progress_changed);
    click(retry);
    wait_for_idle();

    const auto calls = harness->service->calls();
    QCOMPARE(calls.size() - first_calls, std::size_t{4});
    for (std::size_t i = first_calls; i < calls.size(); ++i) {
        QCOMPARE(std::stoi(calls[i].prompt.substr(1)) % 3, 0);
        QCOMPARE(calls[i].output_path.parent_path(), pack);
    }
    QCOMPARE(progress.count(), 4);
    QCOMPARE(progress.last().at(0).toInt(), 4);
    QCOMPARE(orvanta::test::png_count(pack), 12);
    QCOMPARE(orvanta::test::metadata_of(pack)["generated_images"].get<int>(), 12);
    QCOMPARE(window->gallery_model()->saved_count(), 12);
    QVERIFY(!retry->isVisible());
}

void ParallelRequestsTest::closing_leaves_the_requests_in_flight_to_finish_unheard() {
    auto gate = std::make_shared<Gate>();
    harness->service = std::make_shared<ScriptedService>([gate](const AdapterCall& call, int) {
        gate->wait();
        write_image_of(call);
    });
    open_window(4);
    start(prompts(8));
    QTRY_COMPARE(gate->waiting(), 4);

    QPointer<MainWindow> alive(window);
    recorder.reset();
    window->close();
    window = nullptr;
    QTRY_VERIFY(alive.isNull());

    // The batch runs on without the window; none of its news reaches it.
    gate->open();
    std::weak_ptr<const orvanta::ProviderRegistry> registry = harness->providers;
    harness->providers.reset();
    QTRY_VERIFY(registry.expired());
    QCoreApplication::processEvents();
    const auto calls = harness->service->calls();
    QCOMPARE(calls.size(), std::size_t{8});
    const fs::path pack = calls.front().output_path.parent_path();
    QCOMPARE(orvanta::test::png_count(pack), 8);
    QCOMPARE(orvanta::test::metadata_of(pack)["generated_images"].get<int>(), 8);
}

QTEST_MAIN(ParallelRequestsTest)
#include "test_parallel_requests.moc"
