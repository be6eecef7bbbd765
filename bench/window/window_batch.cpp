// A whole batch through the real window's controller, beside the plain libcurl loop doing the
// same exchanges, in one run: the window must add nothing measurable per image, its memory
// must not grow with the batch, and its UI thread must never stall for a frame.
//
//   build/bench/window/window_batch [IMAGES] [shown|hidden]
//
// Defaults: 200 images, gallery shown. The images are real PNGs of 1.1 MB. "shown": a
// 1920 x 1080 window, whose gallery decodes a thumbnail of every image as it arrives;
// "hidden": the window at its minimum size, where the gallery waits behind "Preview" and
// decodes nothing. Offscreen, local HTTPS.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include <QApplication>
#include <QImage>
#include <QPushButton>
#include <QTimer>

#include "batch_measures.h"
#include "common/plain_curl_image.h"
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
using orvanta::bench::noise_png;
using orvanta::bench::peak_kib;

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    const int images = argc > 1 ? std::atoi(argv[1]) : 200;
    const bool gallery_shown = !(argc > 2 && std::string(argv[2]) == "hidden");
    // An offscreen 1920 x 1080 screen, on which the window takes the size its settings give.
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
    const std::string png = noise_png(1'125'000);
    server.set_default("/api/v1/images",
                       orvanta::test::ScriptedAnswer::json(
                           {{"data", {{{"b64_json", orvanta::test::base64_encode(png)}}}}}));
    const auto connection = server.connection();
    orvanta::test::TempFolder home;
    orvanta::test::TempFolder output;

    // The baseline: the same exchanges in a plain loop.
    const auto plain_start = Clock::now();
    for (int i = 0; i < images; ++i) {
        if (!orvanta::bench::plain_curl_image(server.url("/api/v1/images"),
                                              connection.extra_ca_file, output / "plain.png")) {
            std::fprintf(stderr, "plain transfer failed\n");
            return 1;
        }
    }
    const double plain_seconds = seconds_since(plain_start);

    // The window, with the model that the images endpoint serves.
    std::filesystem::create_directories(home / ".orvanta");
    const QSize size = gallery_shown ? QSize(1920, 1080)
                                     : QSize(orvanta::theme::MIN_WIDTH, orvanta::theme::MIN_HEIGHT);
    orvanta::write_text(home / ".orvanta" / "settings.json",
                        R"({"ai_provider": "OpenRouter", "ai_model": "SDXL", "window_geometry": )"
                        R"({"x": 0, "y": 0, "width": )" +
                            std::to_string(size.width()) + R"(, "height": )" +
                            std::to_string(size.height()) + "}}");
    orvanta::ui::WindowServices services;
    services.home_dir = home.path();
    services.credentials = std::make_shared<orvanta::MemoryCredentialStore>();
    services.providers =
        std::make_shared<const orvanta::ProviderRegistry>(orvanta::ProviderRegistry{
            {"OpenRouter", orvanta::providers::openrouter::adapter(connection)}});
    services.pause = [](int) {};
    // The model-list and credit questions go to a local port nothing listens on: refused at
    // once, nothing leaves the machine.
    services.service_connection = [](const std::string&) {
        orvanta::ConnectionSettings refused;
        refused.base_url = "https://127.0.0.1:1";
        return refused;
    };
    // On the heap: quitting closes the window, and it deletes itself on close.
    auto& window = *new orvanta::ui::MainWindow(services);
    window.show();
    QString prompts;
    for (int i = 1; i <= images; ++i) {
        prompts += QStringLiteral("Prompt number %1\n\n").arg(i);
    }
    window.prompt_input->set_prompts_text(prompts);
    window.settings_panel->api_key->set_api_key(QStringLiteral("sk-bench"));
    window.settings_panel->folder_picker->set_folder(QString::fromStdString(output.path().string()),
                                                     false);

    // The console log of every image would be part of both loops' cost in a real run, but the
    // plain loop prints nothing: keep the window's lines off the measurement too.
    std::FILE* real_stdout = stdout;
    stdout = std::fopen("/dev/null", "w");

    long peak_at_20 = -1;
    Clock::time_point window_start;
    double window_seconds = 0;
    bool window_shows_gallery = false;
    // ORVANTA_BENCH_STALLS=1: every stall over 8 ms on standard error, with when it happened.
    const bool list_stalls = qEnvironmentVariableIsSet("ORVANTA_BENCH_STALLS");
    int thumbnails = 0;
    const QString at_20 = QStringLiteral("Generating image 20/");
    orvanta::bench::UiStallWatch watch(&window, [&](double stall, double ui_work) {
        if (list_stalls && stall > 8) {
            std::fprintf(stderr, "stall %.1f ms (UI thread ran %.1f ms) at %.3f s, button \"%s\"\n",
                         stall, ui_work, seconds_since(window_start),
                         qPrintable(window.settings_panel->create_button->button->text()));
        }
        const QString text = window.settings_panel->create_button->button->text();
        if (peak_at_20 < 0 && text.startsWith(at_20)) {
            peak_at_20 = peak_kib();
        }
        if (text == orvanta::ui::COMPLETED_TEXT) {
            window_seconds = seconds_since(window_start);
            // Read before quitting: the window goes with the event loop.
            window_shows_gallery = window.settings_panel->gallery_shown();
            for (int row = 0; row < window.gallery_model()->rowCount(); ++row) {
                thumbnails += window.gallery_model()
                                      ->index(row)
                                      .data(orvanta::ui::GalleryModel::ThumbnailRole)
                                      .value<QImage>()
                                      .isNull()
                                  ? 0
                                  : 1;
            }
            QCoreApplication::quit();
        }
    });
    // Clicked once the window has painted itself, as a user would: its first frame is start-up,
    // not batch, work.
    const auto click = [&] {
        window_start = Clock::now();
        window.settings_panel->create_button->button->click();
        watch.start();
    };
    if (window.is_stored_key_loaded()) {
        QTimer::singleShot(0, &window, click);
    } else {
        QObject::connect(&window, &orvanta::ui::MainWindow::stored_key_loaded, &window,
                         [&] { QTimer::singleShot(0, &window, click); });
    }
    app.exec();
    const long peak_at_end = peak_kib();
    std::fclose(stdout);
    stdout = real_stdout;

    std::printf("images:                 %d (%.2f MB PNGs, local HTTPS)\n", images,
                png.size() / 1e6);
    std::printf("gallery:                %s\n",
                window_shows_gallery ? "shown beside the settings" : "hidden behind Preview");
    std::printf("thumbnails decoded:     %d\n", thumbnails);
    std::printf("longest UI stall:       %.1f ms (wall)\n", watch.longest_stall_ms());
    std::printf(
        "longest UI work:        %.1f ms (the UI thread's own CPU time between two turns)\n",
        watch.longest_ui_work_ms());
    std::printf("plain libcurl loop:     %.2f s  (%.1f ms per image)\n", plain_seconds,
                1000.0 * plain_seconds / images);
    std::printf("window batch:           %.2f s  (%.1f ms per image)\n", window_seconds,
                1000.0 * window_seconds / images);
    std::printf("ratio window / plain:   %.3f\n", window_seconds / plain_seconds);
    std::printf("peak memory at 20:      %.1f MiB\n", peak_at_20 / 1024.0);
    std::printf("peak memory at %d:     %.1f MiB\n", images, peak_at_end / 1024.0);
    std::printf("growth 20 -> %d:       %.1f MiB\n", images, (peak_at_end - peak_at_20) / 1024.0);
    return 0;
}
