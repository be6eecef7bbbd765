// The real program's start-up, ending after the window's first paint.

#include <cstdio>
#include <cstdlib>

#include "app.h"
#include "first_paint_exit.h"
#include "services/http_client.h"
#include "text_encoding.h"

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
