// A whole batch through the real window's controller, beside the plain libcurl loop doing the
// same exchanges, in one run: the window must add nothing measurable per image, and its memory
// must not grow with the batch.
//
//   build/bench/window/window_batch [IMAGES]        (default 200; offscreen, local HTTPS)

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include <QApplication>
#include <QPushButton>
#include <QTimer>

#include "common/plain_curl_image.h"
#include "services/http_client.h"
#include "services/memory_credential_store.h"
#include "services/providers/openrouter.h"
#include "support/stand_in_server.h"
#include "support/temp_folder.h"
#include "support/test_data.h"
#include "text_encoding.h"
#include "ui/components/api_key.h"
#include "ui/components/create_button.h"
#include "ui/components/folder_picker.h"
#include "ui/components/prompt_input.h"
#include "ui/components/settings_panel.h"
#include "ui/main_window.h"
#include "ui/style_sheets.h"

namespace {

using Clock = std::chrono::steady_clock;

// Peak resident memory of this process so far, in KiB.
long peak_kib() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) {
            return std::strtol(line.c_str() + 6, nullptr, 10);
        }
    }
    return -1;
}

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    const int images = argc > 1 ? std::atoi(argv[1]) : 200;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    orvanta::http_global_init();
    QApplication app(argc, argv);
    orvanta::ui::install_font_substitutes();

    orvanta::test::StandInServer server;
    const std::string png = orvanta::test::fake_png(1'125'000);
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
    orvanta::write_text(home / ".orvanta" / "settings.json",
                        R"({"ai_provider": "OpenRouter", "ai_model": "SDXL"})");
    orvanta::ui::WindowServices services;
    services.home_dir = home.path();
    services.credentials = std::make_shared<orvanta::MemoryCredentialStore>();
    services.providers =
        std::make_shared<const orvanta::ProviderRegistry>(orvanta::ProviderRegistry{
            {"OpenRouter", orvanta::providers::openrouter::adapter(connection)}});
    services.pause = [](int) {};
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
    auto* watch = new QTimer(&window);
    const QString at_20 = QStringLiteral("Generating image 20/");
    QObject::connect(watch, &QTimer::timeout, &window, [&] {
        const QString text = window.settings_panel->create_button->button->text();
        if (peak_at_20 < 0 && text.startsWith(at_20)) {
            peak_at_20 = peak_kib();
        }
        if (text == orvanta::ui::COMPLETED_TEXT) {
            window_seconds = seconds_since(window_start);
            QCoreApplication::quit();
        }
    });
    QTimer::singleShot(0, &window, [&] {
        window_start = Clock::now();
        window.settings_panel->create_button->button->click();
        watch->start(1);
    });
    app.exec();
    const long peak_at_end = peak_kib();
    std::fclose(stdout);
    stdout = real_stdout;

    std::printf("images:                 %d (1.1 MB each, local HTTPS)\n", images);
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
