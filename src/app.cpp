#include "app.h"

#include <QApplication>

#include "ui/main_window.h"
#include "ui/style_sheets.h"

namespace orvanta {

OrvantaApp::OrvantaApp(int& argc, char** argv) {
    _qt_app = std::make_unique<QApplication>(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Orvanta"));
    QApplication::setQuitOnLastWindowClosed(true);
    ui::install_font_substitutes();
    window = new ui::MainWindow();
}

OrvantaApp::~OrvantaApp() {
    delete window.data();
}

int OrvantaApp::run() {
    if (window) {
        window->show();
    }
    return QApplication::exec();
}

}  // namespace orvanta
