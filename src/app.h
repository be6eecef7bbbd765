#pragma once

#include <functional>
#include <memory>

#include <QPointer>

#include "ui/window_services.h"

class QApplication;

namespace orvanta {

namespace ui {
class MainWindow;
}

// The real services: the user's home folder, the desktop's credential store, the image
// services and a real pause between retries. Needs the toolkit's application object.
ui::WindowServices default_window_services();

// The application object: owns the toolkit's application and the main window it creates.
class OrvantaApp {
  public:
    using ServicesFactory = std::function<ui::WindowServices()>;

    // The factory runs once the toolkit's application exists (the credential store needs it).
    OrvantaApp(int& argc, char** argv, ServicesFactory services = default_window_services);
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

// Ends the process at once with `code`, as the program does once its window is gone: a batch
// may still be running on its worker, so no destructor it could touch runs. File writes in
// progress are finished first and every log line is flushed.
[[noreturn]] void end_process(int code);

}  // namespace orvanta
