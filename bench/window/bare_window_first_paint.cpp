// A bare Qt Widgets window of the same size, ending after its first paint: the baseline that
// the real program's start-up is compared with.

#include <cstdio>
#include <cstdlib>

#include <QApplication>
#include <QWidget>

#include "first_paint_exit.h"

int main(int argc, char** argv) {
    auto* app = new QApplication(argc, argv);
    FirstPaintExit hook;
    app->installEventFilter(&hook);
    auto* window = new QWidget;
    window->setWindowTitle(QStringLiteral("Bare window"));
    window->resize(1100, 650);
    window->show();
    const int rc = QApplication::exec();
    std::fflush(nullptr);
    std::_Exit(rc);
}
