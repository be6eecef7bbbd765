// Peak memory of a pack with reference images beside the same pack without them: orvanta-cli's
// `generate` in-process (the real OpenRouter adapter) against a stand-in that runs in a child
// process, so that the bodies it receives do not count. Each of 8 references of 20 MB is read
// and encoded once per pack and sent from there by every request; the peak should rise by
// about the encoded references (1.33 × 160 MB) and the raw bytes kept beside them, not by a
// copy per request.
//
//   build/bench/cli/orvanta_references_bench [IMAGES [JOBS]]     (default 200 images, 4 jobs)

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "core/providers/adapters/openrouter.h"
#include "core/settings/memory_credential_store.h"
#include "support/stand_in_server.h"
#include "support/temp_folder.h"
#include "support/test_data.h"

namespace {

using namespace orvanta;
using Seconds = std::chrono::duration<double>;

constexpr std::size_t REFERENCE_BYTES = 20 * 1000 * 1000;
constexpr int REFERENCES = 8;

long peak_rss_kib() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Runs the stand-in in a child process until the parent closes the pipe; returns its port.
int start_stand_in(pid_t& child) {
    int port_pipe[2];
    int stop_pipe[2];
    if (pipe(port_pipe) != 0 || pipe(stop_pipe) != 0) {
        return 0;
    }
    child = fork();
    if (child == 0) {
        // A client that gives up mid-answer must not end the stand-in.
        std::signal(SIGPIPE, SIG_IGN);
        close(port_pipe[0]);
        close(stop_pipe[1]);
        test::StandInServer server(test::Transport::Http);
        server.keep_request_bodies(false);
        server.set_default(
            "/api/v1/images",
            test::ScriptedAnswer::json(
                {{"data", {{{"b64_json", test::base64_encode(test::whole_png(64 * 1024))}}}}}));
        const int port = server.port();
        (void)!write(port_pipe[1], &port, sizeof port);
        char ignored;
        (void)!read(stop_pipe[0], &ignored, 1);
        _exit(0);
    }
    close(port_pipe[1]);
    close(stop_pipe[0]);
    int port = 0;
    (void)!read(port_pipe[0], &port, sizeof port);
    // stop_pipe[1] stays open: the child ends when this process does.
    return port;
}

}  // namespace

int main(int argc, char** argv) {
    const int images = argc > 1 ? std::stoi(argv[1]) : 200;
    const int jobs = argc > 2 ? std::stoi(argv[2]) : 4;
    pid_t child = 0;
    const int port = start_stand_in(child);
    if (port == 0) {
        std::fprintf(stderr, "the stand-in did not start\n");
        return 1;
    }
    // The core logs every step to standard output; the figures go to standard error.
    std::freopen("/dev/null", "w", stdout);

    ConnectionSettings connection;
    connection.base_url = "http://127.0.0.1:" + std::to_string(port);
    connection.time_limit = std::chrono::seconds(60);
    ProviderRegistry registry;
    registry.emplace("OpenRouter", providers::openrouter::adapter(connection));
    test::TempFolder home;
    MemoryCredentialStore store{std::string("sk-or-bench")};
    cli::CliServices services;
    services.home_dir = home.path();
    services.credentials = [&store]() -> CredentialStore& { return store; };
    services.environment = [](const std::string&) { return std::optional<std::string>(); };
    services.providers = &registry;
    services.pause = [](int) {};

    std::string text;
    for (int i = 1; i <= images; ++i) {
        text += "A sticker of a fox, pose " + std::to_string(i) + "\n\n";
    }
    test::write_bytes(home / "prompts.txt", text);
    std::vector<std::string> reference_args;
    for (int i = 1; i <= REFERENCES; ++i) {
        const auto file = home / ("reference_" + std::to_string(i) + ".png");
        test::write_bytes(file, test::whole_png(REFERENCE_BYTES - 1000));
        reference_args.insert(reference_args.end(), {"--reference", file.string()});
    }

    const auto run = [&](const std::vector<std::string>& extra) {
        test::TempFolder out;
        std::vector<std::string> args{"generate", (home / "prompts.txt").string(),
                                      "--model",  "SDXL",
                                      "--out",    out.path().string(),
                                      "--jobs",   std::to_string(jobs),
                                      "--quiet",  "--json"};
        args.insert(args.end(), extra.begin(), extra.end());
        std::istringstream in;
        std::ostringstream result, err;
        cli::CliStreams streams{in, result, err, false};
        const auto start = std::chrono::steady_clock::now();
        const int code = cli::run_cli(args, streams, services);
        if (code != 0) {
            std::fprintf(stderr, "run ended with %d: %s\n", code,
                         result.str().substr(0, 2000).c_str());
        }
        return Seconds(std::chrono::steady_clock::now() - start).count();
    };

    const long at_start = peak_rss_kib();
    const double plain_seconds = run({});
    const long plain_peak = peak_rss_kib();
    const double with_seconds = run(reference_args);
    const long with_peak = peak_rss_kib();
    const double encoded_mib = REFERENCES * (REFERENCE_BYTES * 4.0 / 3.0) / (1024.0 * 1024.0);
    std::fprintf(stderr,
                 "%d images, --jobs %d: peak RSS %ld KiB at start, %ld KiB after the pack without "
                 "references (%.1f s), %ld KiB after the pack with %d references of 20 MB (%.1f "
                 "s): +%.0f MiB, %.2f x the encoded references (%.0f MiB)\n",
                 images, jobs, at_start, plain_peak, plain_seconds, with_peak, REFERENCES,
                 with_seconds, (with_peak - plain_peak) / 1024.0,
                 (with_peak - plain_peak) / 1024.0 / encoded_mib, encoded_mib);
    int status = 0;
    if (waitpid(child, &status, WNOHANG) == child) {
        std::fprintf(stderr, "the stand-in ended early: %s %d\n",
                     WIFSIGNALED(status) ? "signal" : "exit",
                     WIFSIGNALED(status) ? WTERMSIG(status) : WEXITSTATUS(status));
        return 1;
    }
    kill(child, SIGTERM);
    waitpid(child, nullptr, 0);
    return 0;
}
