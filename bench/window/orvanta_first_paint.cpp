// The real program's start-up, ending after the window's first paint.

#include <cstdio>
#include <cstdlib>

#include <curl/curl.h>

#include "app.h"
#include "first_paint_exit.h"
#include "text_encoding.h"

int main(int argc, char** argv) {
    orvanta::configure_utf8();
    curl_global_init(CURL_GLOBAL_DEFAULT);
    auto* app = new orvanta::OrvantaApp(argc, argv);
    FirstPaintExit hook;
    QCoreApplication::instance()->installEventFilter(&hook);
    const int rc = app->run();
    std::fflush(nullptr);
    std::_Exit(rc);
}
