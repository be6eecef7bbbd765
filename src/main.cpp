#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string_view>

#include <csignal>

#include "app.h"
#include "core/net/http_client.h"
#include "core/text/text_encoding.h"
#include "core/version.h"

namespace {

constexpr const char* HELP =
    "Usage: orvanta [--help] [--version] [Qt options]\n"
    "Turns a list of prompts into a folder of images, in a window.\n"
    "\n"
    "  -h, --help   Print this help and exit.\n"
    "  --version    Print the name and version and exit.\n"
    "\n"
    "Qt's own options (such as -platform or -style) are passed on to it.\n"
    "Without a window: orvanta-cli (see `orvanta-cli --help`).\n";

// The questions answered without a display: the exit code, or nothing to open the window.
std::optional<int> answer_without_window(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--version") {
            std::printf("Orvanta %s\n", orvanta::ORVANTA_VERSION);
            return EXIT_SUCCESS;
        }
        if (arg == "--help" || arg == "-h") {
            std::fputs(HELP, stdout);
            return EXIT_SUCCESS;
        }
    }
    return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
    // Before anything else may print: every console line goes out as UTF-8.
    orvanta::configure_utf8();
    if (const auto code = answer_without_window(argc, argv)) {
        return std::fflush(stdout) == 0 ? *code : EXIT_FAILURE;
    }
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
