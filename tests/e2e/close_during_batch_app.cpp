// The program as a user runs it, pointed at a local stand-in service: it fills the form,
// starts a batch and closes its window once `close_after` images are done, then ends the way
// the real program does. The test that starts it checks what is left on disk.
//
// usage: e2e_close_during_batch BASE_URL CA_FILE HOME OUTPUT_FOLDER PROMPTS CLOSE_AFTER

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include <QPushButton>
#include <QTimer>

#include "app.h"
#include "core/net/http_client.h"
#include "core/providers/adapters/openai.h"
#include "core/providers/adapters/openrouter.h"
#include "core/settings/memory_credential_store.h"
#include "core/text/text_encoding.h"
#include "ui/components/api_key.h"
#include "ui/components/create_button.h"
#include "ui/components/folder_picker.h"
#include "ui/components/prompt_input.h"
#include "ui/components/settings_panel.h"
#include "ui/main_window.h"

int main(int argc, char** argv) {
    if (argc != 7) {
        std::fprintf(stderr, "usage: %s BASE_URL CA_FILE HOME OUTPUT PROMPTS CLOSE_AFTER\n",
                     argv[0]);
        return 64;
    }
    orvanta::configure_utf8();
    orvanta::http_global_init();
    const orvanta::ConnectionSettings connection{argv[1], std::chrono::seconds(5), argv[2]};
    const std::string home = argv[3];
    const QString output = QString::fromLocal8Bit(argv[4]);
    const int prompt_count = std::atoi(argv[5]);
    const int close_after = std::atoi(argv[6]);

    auto* app = new orvanta::OrvantaApp(argc, argv, [&] {
        orvanta::ui::WindowServices services;
        services.home_dir = home;
        services.credentials = std::make_shared<orvanta::MemoryCredentialStore>();
        services.providers =
            std::make_shared<const orvanta::ProviderRegistry>(orvanta::ProviderRegistry{
                {"OpenRouter", orvanta::providers::openrouter::adapter(connection)},
                {"OpenAI", orvanta::providers::openai::adapter(connection)},
            });
        services.pause = [](int) {};
        // The model-list and credit questions go to a local port nothing listens on: refused at
        // once, nothing leaves the machine.
        services.service_connection = [](const std::string&) {
            orvanta::ConnectionSettings refused;
            refused.base_url = "https://127.0.0.1:1";
            return refused;
        };
        return services;
    });
    orvanta::ui::MainWindow* window = app->window;
    QString prompts;
    for (int i = 1; i <= prompt_count; ++i) {
        prompts += QStringLiteral("Prompt number %1\n\n").arg(i);
    }
    window->prompt_input->set_prompts_text(prompts);
    window->settings_panel->api_key->set_api_key(QStringLiteral("sk-e2e"));
    window->settings_panel->folder_picker->set_folder(output);

    QTimer::singleShot(0, window,
                       [window] { window->settings_panel->create_button->button->click(); });
    const QString closing_text = QStringLiteral("Generating image %1/").arg(close_after);
    auto* watch = new QTimer(window);
    QObject::connect(watch, &QTimer::timeout, window, [window, closing_text] {
        if (window->settings_panel->create_button->button->text().startsWith(closing_text)) {
            std::printf("closing\n");
            std::fflush(stdout);
            window->close();
        }
    });
    watch->start(5);
    orvanta::end_process(app->run());
}
