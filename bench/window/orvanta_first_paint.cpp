// The real program's start-up, ending after the window's first paint.

#include <cstdio>
#include <cstdlib>

#include "app.h"
#include "core/net/http_client.h"
#include "core/text/text_encoding.h"
#include "first_paint_exit.h"

int main(int argc, char** argv) {
    orvanta::configure_utf8();
    orvanta::http_prepare_before_threads();
    auto* app = new orvanta::OrvantaApp(argc, argv);
    FirstPaintExit hook;
    QCoreApplication::instance()->installEventFilter(&hook);
    const int rc = app->run();
    std::fflush(nullptr);
    std::_Exit(rc);
}
