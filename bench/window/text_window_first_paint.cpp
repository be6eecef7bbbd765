// The smallest window that shows text: a bare Qt Widgets window of the same size with one label
// and one line edit in the default font. Beside the bare window it shows what any window that
// draws text pays for fonts (the font database, shaping, glyphs) before its first frame.

#include <cstdio>
#include <cstdlib>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QWidget>

#include "first_paint_exit.h"

int main(int argc, char** argv) {
    auto* app = new QApplication(argc, argv);
    FirstPaintExit hook;
    app->installEventFilter(&hook);
    auto* window = new QWidget;
    window->setWindowTitle(QStringLiteral("Text window"));
    auto* layout = new QVBoxLayout(window);
    layout->addWidget(new QLabel(QStringLiteral("Project name"), window));
    layout->addWidget(new QLineEdit(QStringLiteral("Summer collection"), window));
    layout->addStretch(1);
    window->resize(1100, 650);
    window->show();
    const int rc = QApplication::exec();
    std::fflush(nullptr);
    std::_Exit(rc);
}
