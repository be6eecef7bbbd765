#pragma once

#include <memory>

#include <QPointer>

class QApplication;

namespace orvanta {

namespace ui {
class MainWindow;
}

// The application object: owns the toolkit's application and the main window it creates.
class OrvantaApp {
  public:
    OrvantaApp(int& argc, char** argv);
    ~OrvantaApp();

    OrvantaApp(const OrvantaApp&) = delete;
    OrvantaApp& operator=(const OrvantaApp&) = delete;

    // Shows the window and runs the event loop on the calling thread; returns once the window
    // has been destroyed, with the event loop's exit code.
    int run();

    // Cleared when the window destroys itself on close.
    QPointer<ui::MainWindow> window;

  private:
    std::unique_ptr<QApplication> _qt_app;
};

}  // namespace orvanta
