// A pack made through the real window with one request at a time and with several, in one run,
// against the local HTTPS stand-in answering each request after a delay, as a service does
// while it draws: how much sooner the pack is done, whether the UI thread ever misses a frame
// while the news of several requests arrives, and whether memory stays flat over a long pack.
//
//   build/bench/window/window_parallel [IMAGES] [JOBS...]
//
// Defaults: 64 images, with 1 and then 8 requests in flight. ORVANTA_BENCH_DELAY_MS sets the
// answer's delay (300 ms). The images are real PNGs of 250 KB, so the gallery, which sits beside
// the settings in the 1920 x 1080 window, decodes a thumbnail of each; with
// ORVANTA_BENCH_GALLERY=hidden the window is at its minimum size, where the gallery waits behind
// "Preview" and decodes nothing. Offscreen.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QEventLoop>
#include <QImage>
#include <QPushButton>
#include <QTimer>

#include "batch_measures.h"
#include "core/net/http_client.h"
#include "core/providers/adapters/openrouter.h"
#include "core/settings/memory_credential_store.h"
#include "core/text/text_encoding.h"
#include "support/stand_in_server.h"
#include "support/temp_folder.h"
#include "support/test_data.h"
#include "ui/components/api_key.h"
#include "ui/components/create_button.h"
#include "ui/components/folder_picker.h"
#include "ui/components/prompt_input.h"
#include "ui/components/settings_panel.h"
#include "ui/gallery_model.h"
#include "ui/main_window.h"
#include "ui/style_sheets.h"
#include "ui/theme.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace bench = orvanta::bench;

struct Run {
    int jobs = 0;
    double seconds = 0;
    int saved = 0;
    double longest_stall_ms = 0;
    double longest_ui_work_ms = 0;
    int frames_missed = 0;
    long resident_at_20_kib = -1;
    long resident_at_end_kib = -1;
};

// One pack of `images` through a new window with `jobs` requests in flight.
Run make_pack(const orvanta::ConnectionSettings& connection, int images, int jobs, QSize size) {
    orvanta::test::TempFolder home;
    orvanta::test::TempFolder output;
    std::filesystem::create_directories(home / ".orvanta");
    orvanta::write_text(
        home / ".orvanta" / "settings.json",
        R"({"ai_provider": "OpenRouter", "ai_model": "SDXL", "parallel_requests": )" +
            std::to_string(jobs) + R"(, "window_geometry": {"x": 0, "y": 0, "width": )" +
            std::to_string(size.width()) + R"(, "height": )" + std::to_string(size.height()) +
            "}}");
    orvanta::ui::WindowServices services;
    services.home_dir = home.path();
    services.credentials = std::make_shared<orvanta::MemoryCredentialStore>();
    services.providers =
        std::make_shared<const orvanta::ProviderRegistry>(orvanta::ProviderRegistry{
            {"OpenRouter", orvanta::providers::openrouter::adapter(connection)}});
    services.pause = [](int) {};
    // The model-list and credit questions go to a local port nothing listens on.
    services.service_connection = [](const std::string&) {
        orvanta::ConnectionSettings refused;
        refused.base_url = "https://127.0.0.1:1";
        return refused;
    };
    auto* window = new orvanta::ui::MainWindow(services);
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->show();
    QString prompts;
    for (int i = 1; i <= images; ++i) {
        prompts += QStringLiteral("A lighthouse at dusk, number %1\n\n").arg(i);
    }
    window->prompt_input->set_prompts_text(prompts);
    window->settings_panel->api_key->set_api_key(QStringLiteral("sk-bench"));
    window->settings_panel->folder_picker->set_folder(
        QString::fromStdString(output.path().string()), false);

    Run run;
    run.jobs = jobs;
    QEventLoop loop;
    Clock::time_point start;
    bench::UiStallWatch watch(window, [&](double, double) {
        const QString text = window->settings_panel->create_button->button->text();
        // Several images may finish between two turns: the count, not the button's text.
        if (run.resident_at_20_kib < 0 && window->gallery_model()->saved_count() >= 20) {
            run.resident_at_20_kib = bench::resident_kib();
        }
        if (text == orvanta::ui::COMPLETED_TEXT) {
            run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
            run.resident_at_end_kib = bench::resident_kib();
            run.saved = window->gallery_model()->saved_count();
            loop.quit();
        }
    });
    // Clicked once the window has painted and read its key, as a user would click.
    const auto click = [&] {
        start = Clock::now();
        window->settings_panel->create_button->button->click();
        watch.start();
    };
    if (window->is_stored_key_loaded()) {
        QTimer::singleShot(0, window, click);
    } else {
        QObject::connect(window, &orvanta::ui::MainWindow::stored_key_loaded, window,
                         [&] { QTimer::singleShot(0, window, click); });
    }
    loop.exec();
    watch.stop();
    run.longest_stall_ms = watch.longest_stall_ms();
    run.longest_ui_work_ms = watch.longest_ui_work_ms();
    run.frames_missed = watch.frames_missed();
    delete window;
    return run;
}

}  // namespace

int main(int argc, char** argv) {
    const int images = argc > 1 ? std::atoi(argv[1]) : 64;
    std::vector<int> job_counts;
    for (int i = 2; i < argc; ++i) {
        job_counts.push_back(std::atoi(argv[i]));
    }
    if (job_counts.empty()) {
        job_counts = {1, 8};
    }
    const int delay_ms = qEnvironmentVariableIsSet("ORVANTA_BENCH_DELAY_MS")
                             ? qEnvironmentVariableIntValue("ORVANTA_BENCH_DELAY_MS")
                             : 300;
    orvanta::test::TempFolder screen;
    orvanta::write_text(screen / "screen.json",
                        R"({"screens": [{"name": "bench", "x": 0, "y": 0, "width": 1920,
                            "height": 1080, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM",
                QByteArray("offscreen:configfile=") + (screen / "screen.json").string().c_str());
    }
    orvanta::http_global_init();
    QApplication app(argc, argv);
    orvanta::ui::install_font_substitutes();

    orvanta::test::StandInServer server;
    const std::string png = bench::noise_png(250'000);
    orvanta::test::ScriptedAnswer answer = orvanta::test::ScriptedAnswer::json(
        {{"data", {{{"b64_json", orvanta::test::base64_encode(png)}}}}});
    answer.delay = std::chrono::milliseconds(delay_ms);
    server.set_default("/api/v1/images", answer);
    const auto connection = server.connection(std::chrono::seconds(30));

    const bool gallery_shown = qgetenv("ORVANTA_BENCH_GALLERY") != "hidden";
    const QSize size = gallery_shown ? QSize(1920, 1080)
                                     : QSize(orvanta::theme::MIN_WIDTH, orvanta::theme::MIN_HEIGHT);
    // The window's console lines are not part of the measure.
    std::FILE* real_stdout = stdout;
    stdout = std::fopen("/dev/null", "w");
    std::vector<Run> runs;
    for (const int jobs : job_counts) {
        runs.push_back(make_pack(connection, images, jobs, size));
    }
    const long peak = bench::peak_kib();
    std::fclose(stdout);
    stdout = real_stdout;

    std::printf("%d images of %.2f MB, answered after %d ms each, local HTTPS, gallery %s\n",
                images, static_cast<double>(png.size()) / 1e6, delay_ms,
                gallery_shown ? "shown" : "hidden");
    std::printf("%-6s %9s %7s %7s %14s %14s %13s %12s %12s\n", "jobs", "time", "/ first", "saved",
                "longest stall", "longest work", "stalls>=16ms", "RSS at 20", "RSS at end");
    for (const Run& run : runs) {
        std::printf("%-6d %8.2fs %6.2fx %7d %11.1f ms %11.1f ms %13d %8.1f MiB %8.1f MiB\n",
                    run.jobs, run.seconds, runs.front().seconds / run.seconds, run.saved,
                    run.longest_stall_ms, run.longest_ui_work_ms, run.frames_missed,
                    static_cast<double>(run.resident_at_20_kib) / 1024.0,
                    static_cast<double>(run.resident_at_end_kib) / 1024.0);
    }
    std::printf("peak RSS of the process: %.1f MiB\n", static_cast<double>(peak) / 1024.0);
    return 0;
}
