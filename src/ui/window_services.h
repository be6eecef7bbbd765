#pragma once
// Everything the main window works with that lies outside it: where the settings live, the
// credential store, the image services and the retry pause, the native dialogs and the file
// manager, and where the services' model lists and key credit are asked for. The program
// passes the real ones; tests pass a temporary home, an in-memory store, scripted services,
// pre-answered dialogs and a local stand-in for the services.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "core/batch/image_generator.h"
#include "core/batch/thread_start.h"
#include "core/net/http_client.h"
#include "core/offer/live_model_refresh.h"
#include "core/providers/adapters/dispatch.h"
#include "core/settings/credential_store.h"
namespace orvanta::platform {
class FileDialogs;
class FolderOpener;
class MessageDialogs;
}  // namespace orvanta::platform

namespace orvanta::ui {

struct WindowServices {
    // The user's home folder: settings go to `.orvanta` in it, the default output folder to
    // `Documents/Orvanta`.
    std::filesystem::path home_dir;
    std::shared_ptr<CredentialStore> credentials;
    // Shared with every batch worker, which may outlive the window.
    std::shared_ptr<const ProviderRegistry> providers;
    PauseFunction pause;
    // Starts the batch's worker; null: std::thread.
    ThreadStarter start_thread;
    // Null: the sections use the native dialogs and the desktop's file manager.
    std::shared_ptr<platform::FileDialogs> file_dialogs;
    std::shared_ptr<platform::FolderOpener> folder_opener;
    std::shared_ptr<platform::MessageDialogs> message_dialogs;
    // Where the questions about a service ("OpenRouter" or "OpenAI") go that are not a batch's:
    // its current model list and, for OpenRouter, the key's remaining credit.
    std::function<ConnectionSettings(const std::string& service)> service_connection =
        default_service_connection;
};

}  // namespace orvanta::ui
