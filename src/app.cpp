#include "app.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include <QApplication>
#include <QDir>

#include "core/files/file_write_guard.h"
#include "core/pack/pack_lock.h"
#include "platform/keychain_credential_store.h"
#include "ui/main_window.h"
#include "ui/style_sheets.h"

namespace orvanta {

namespace {

// Long enough for any local write of one image to finish; a stuck network drive must not
// keep a closed window's process alive.
constexpr std::chrono::milliseconds FILE_WRITE_GRACE{3000};

// The desktop entry's file name without ".desktop" (packaging/, installed under
// share/applications/). Each window announces it, so Wayland compositors and task bars match
// the running program to its entry and icon.
constexpr const char* DESKTOP_ENTRY_ID = "example.orvanta.Orvanta";

void sleep_seconds(int seconds) {
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
}

}  // namespace

ui::WindowServices default_window_services() {
    ui::WindowServices services;
    services.home_dir = QDir::homePath().toStdString();
    services.credentials = std::make_shared<KeychainCredentialStore>();
    // The built-in registry lives for the whole process; nothing to free.
    services.providers =
        std::shared_ptr<const ProviderRegistry>(&PROVIDER_MODULES, [](const ProviderRegistry*) {});
    services.pause = sleep_seconds;
    return services;
}

OrvantaApp::OrvantaApp(int& argc, char** argv, ServicesFactory services) {
    _qt_app = std::make_unique<QApplication>(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Orvanta"));
    // Before any window exists: the id travels with each window when it is first shown.
    QGuiApplication::setDesktopFileName(QString::fromLatin1(DESKTOP_ENTRY_ID));
    QApplication::setQuitOnLastWindowClosed(true);
    ui::install_font_substitutes();
    window = new ui::MainWindow(services());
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

void end_process(int code) {
    stop_file_writes(FILE_WRITE_GRACE);
    // No destructor runs: the lock of a pack that a batch still holds goes here, so that the
    // pack can be finished later without a leftover lock file in it.
    remove_held_pack_lock_files();
    // Flushed first so that no log line is lost when the output goes to a file or a pipe.
    std::fflush(nullptr);
    std::_Exit(code);
}

}  // namespace orvanta
