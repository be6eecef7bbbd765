#include "cli/process.h"

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <QCoreApplication>

#include "cli/cli.h"
#include "cli/exit_codes.h"
#include "cli/terminal.h"
#include "core/files/file_write_guard.h"
#include "core/net/http_client.h"
#include "core/pack/pack_lock.h"
#include "core/text/text_encoding.h"
#include "platform/keychain_credential_store.h"

namespace {

using namespace orvanta;

// Long enough for any local write of one image to finish.
constexpr std::chrono::milliseconds FILE_WRITE_GRACE{3000};

// The credential store answers through a Qt event loop, so it needs a Qt application on this
// (the main) thread; made only when a command needs the key.
CredentialStore& open_credentials() {
    static int argc = 1;
    static char name[] = "orvanta-cli";
    static char* argv[] = {name, nullptr};
    static std::unique_ptr<QCoreApplication> app;
    static std::unique_ptr<KeychainCredentialStore> store;
    if (!store) {
        if (QCoreApplication::instance() == nullptr) {
            app = std::make_unique<QCoreApplication>(argc, argv);
        }
        store = std::make_unique<KeychainCredentialStore>();
    }
    return *store;
}

std::optional<std::string> environment(const std::string& name) {
    const char* value = std::getenv(name.c_str());
    if (value == nullptr) {
        return std::nullopt;
    }
    return std::string(value);
}

// Where the window keeps its settings: HOME, else the account's home folder.
std::filesystem::path home_folder() {
    if (const auto home = environment("HOME"); home && !home->empty()) {
        return *home;
    }
    if (const passwd* account = ::getpwuid(::getuid()); account != nullptr && account->pw_dir) {
        return account->pw_dir;
    }
    return std::filesystem::current_path();
}

void sleep_seconds(int seconds) {
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
}

// Ends the process without waiting for requests that were abandoned; a file being written
// gets its grace first so that none is left cut short.
[[noreturn]] void end_process(int code) {
    stop_file_writes(FILE_WRITE_GRACE);
    // No destructor runs: the lock files of the packs this run holds go here.
    remove_held_pack_lock_files();
    // Not fflush(nullptr): that would also wait for standard input, which the main thread may
    // hold while it waits for a line (a Ctrl+C during `key set`).
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(code);
}

// Writes the whole result; 0, or the error that stopped it (a closed pipe, a full disk).
int write_result(int fd, const std::string& result) {
    std::size_t written = 0;
    while (written < result.size()) {
        const ssize_t n = ::write(fd, result.data() + written, result.size() - written);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return n < 0 ? errno : EIO;
        }
        written += static_cast<std::size_t>(n);
    }
    return 0;
}

}  // namespace

namespace orvanta::cli {

void run_process(int argc, char** argv, const ProviderRegistry& providers) {
    // A reader that goes away (`orvanta-cli generate … 2>&1 | head`, a supervisor that stops
    // reading) must not end the batch: a line that cannot be written is dropped instead, the
    // requests go on and metadata.json is still written.
    std::signal(SIGPIPE, SIG_IGN);
    http_prepare_before_threads();
    configure_utf8();
    std::atomic<bool> batch_running{false};
    BatchCancellation cancellation;
    const bool err_is_terminal = cli::is_terminal(STDERR_FILENO);
    cli::route_interrupts([&](int count) {
        if (!batch_running) {
            cli::restore_terminal();
            end_process(cli::EXIT_INTERRUPTED);
        }
        if (count == 1) {
            cancellation.stop();
            safe_print(std::string(err_is_terminal ? "\r\033[2K" : "") +
                           "Interrupted: no new requests; waiting for those in flight "
                           "(Ctrl+C again to abandon them).",
                       PrintOptions{stderr, "\n", true});
        } else if (count == 2) {
            cancellation.abandon();
        } else {
            // Whatever the run is still waiting for (a record on a slow share, a result nobody
            // reads), a third Ctrl+C ends it now; a file being written still gets its grace.
            cli::restore_terminal();
            if (err_is_terminal) {
                safe_print("", PrintOptions{stderr, "\n", true});
            }
            end_process(cli::EXIT_INTERRUPTED);
        }
    });

    std::vector<std::string> args(argv + 1, argv + argc);
    bool quiet = false;
    for (const auto& arg : args) {
        quiet = quiet || arg == "--quiet";
    }

    // Standard output carries only the result. The core logs each step to the process's
    // standard output, so that goes to standard error as plain log lines, or nowhere when a
    // live progress line is shown there or when asked to be quiet.
    std::fflush(stdout);
    const int result_fd = ::dup(STDOUT_FILENO);
    const int log_target =
        (quiet || err_is_terminal) ? ::open("/dev/null", O_WRONLY) : ::dup(STDERR_FILENO);
    if (result_fd >= 0 && log_target >= 0) {
        ::dup2(log_target, STDOUT_FILENO);
        ::close(log_target);
    }
    // Whole lines, so that log lines and progress lines on standard error never split each
    // other.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);

    std::ostringstream out;
    cli::CliStreams streams{std::cin, out, std::cerr, err_is_terminal};
    cli::CliServices services;
    services.home_dir = home_folder();
    services.credentials = open_credentials;
    services.environment = environment;
    services.read_secret = cli::read_secret_line;
    services.providers = &providers;
    services.pause = sleep_seconds;
    services.cancellation = &cancellation;
    services.batch_running = &batch_running;

    const int code = run_cli(args, streams, services);

    const std::string result = out.str();
    int write_error = 0;
    if (!result.empty()) {
        write_error = result_fd >= 0 ? write_result(result_fd, result) : EBADF;
    }
    std::cerr << std::flush;
    if (write_error != 0) {
        // Whatever the batch did, a script reading standard output did not get its answer.
        std::cerr << "Cannot write the result to standard output: " << std::strerror(write_error)
                  << '\n'
                  << std::flush;
        end_process(EXIT_RESULT_NOT_WRITTEN);
    }
    end_process(code);
}

}  // namespace orvanta::cli
