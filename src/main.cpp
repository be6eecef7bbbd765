#include <cstdio>
#include <cstdlib>
#include <exception>

#include <csignal>

#include "app.h"
#include "core/net/http_client.h"
#include "core/text/text_encoding.h"

int main(int argc, char** argv) {
    // Before anything else may print: every console line goes out as UTF-8.
    orvanta::configure_utf8();
    // libcurl's global state is set up at the first request, or here, before any thread
    // exists, when this libcurl cannot do that safely later.
    orvanta::http_prepare_before_threads();
#ifdef SIGPIPE
    // A log line written to a closed pipe must not end the program.
    std::signal(SIGPIPE, SIG_IGN);
#endif

    // Deliberately never destroyed: once the window is gone the process ends at once (below),
    // and a batch worker that is still running must not meet a half-destroyed application.
    orvanta::OrvantaApp* app = nullptr;
    try {
        app = new orvanta::OrvantaApp(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Orvanta could not start: %s\n", e.what());
        orvanta::end_process(EXIT_FAILURE);
    }
    orvanta::end_process(app->run());
}
