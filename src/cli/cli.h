#pragma once

// orvanta-cli as a function: the arguments (without the program name), the streams and the
// outside world it works with. main() passes the real ones; tests pass string streams, a
// temporary home, an in-memory credential store and adapters pointed at a local stand-in.

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "core/batch/batch_cancellation.h"
#include "core/batch/image_generator.h"
#include "core/net/http_client.h"
#include "core/offer/live_model_refresh.h"
#include "core/providers/adapters/dispatch.h"
#include "core/settings/credential_store.h"

namespace orvanta::cli {

struct CliStreams {
    std::istream& in;
    // Only the result: the pack folder's path, the JSON object, the model list or the help.
    std::ostream& out;
    // Progress, log lines, messages.
    std::ostream& err;
    // Standard error is a terminal: one live progress line instead of log lines.
    bool err_is_terminal = false;
};

using Clock = std::function<std::chrono::steady_clock::time_point()>;

struct CliServices {
    // Settings are read from `.orvanta` in it; the default output folder is in it too.
    std::filesystem::path home_dir;
    // The credential store, opened on first use only (the real one needs a Qt application).
    // Throws CredentialStoreError when there is none.
    std::function<CredentialStore&()> credentials;
    // An environment variable's value, nothing when unset.
    std::function<std::optional<std::string>(const std::string& name)> environment;
    // A secret typed by the user without echo; nothing when none was read. Unset: the first
    // line of `in`.
    std::function<std::optional<std::string>()> read_secret;
    // Must outlive any batch that gets abandoned.
    const ProviderRegistry* providers = nullptr;
    PauseFunction pause;
    // Set by a Ctrl+C; null when the caller cannot interrupt.
    BatchCancellation* cancellation = nullptr;
    // True while a batch runs (Ctrl+C then stops the batch instead of ending the process).
    std::atomic<bool>* batch_running = nullptr;
    Clock clock = [] { return std::chrono::steady_clock::now(); };
    // Where a service's model list and key questions go.
    std::function<ConnectionSettings(const std::string& service)> service_connection =
        default_service_connection;
};

int run_cli(const std::vector<std::string>& args, CliStreams& streams, CliServices& services);

}  // namespace orvanta::cli
