// orvanta-cli's `generate` (in-process, the real OpenRouter adapter over HTTPS) against the local
// stand-in: 48 images answered after 300 ms each with --jobs 1 and --jobs 8 in the same run;
// the per-image cost with an instant stand-in beside the plain libcurl loop; peak memory of 500
// images with --jobs 16.
//
//   build/bench/cli/orvanta_cli_bench

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "common/plain_curl_image.h"
#include "core/providers/adapters/openrouter.h"
#include "core/settings/memory_credential_store.h"
#include "support/stand_in_server.h"
#include "support/temp_folder.h"
#include "support/test_data.h"

namespace {

using namespace orvanta;
using Seconds = std::chrono::duration<double>;

// The path the server answers on, shared by Setup and the plain libcurl loop in main.
constexpr const char* IMAGES_PATH = "/api/v1/images";

// Holds a server, a registry with the OpenRouter adapter pointed at it, a temporary home and an
// in-memory credential store, and wires them into the CLI services; services.credentials captures
// this, so a Setup must stay in place while its services are used.
struct Setup {
    explicit Setup(std::chrono::milliseconds delay, std::size_t image_size) {
        test::ScriptedAnswer answer = test::ScriptedAnswer::json(
            {{"data", {{{"b64_json", test::base64_encode(test::fake_png(image_size))}}}}});
        // With 300 ms, 48 images take at least 48 × 0.3 = 14.4 s at --jobs 1, against about 6
        // rounds of 8, or 1.8 s, at --jobs 8.
        answer.delay = delay;
        server.set_default(IMAGES_PATH, answer);
        registry.emplace("OpenRouter", providers::openrouter::adapter(
                                           server.connection(std::chrono::seconds(30))));
        services.home_dir = home.path();
        services.credentials = [this]() -> CredentialStore& { return store; };
        // Every environment lookup yields no value, so the key can come only from the store.
        services.environment = [](const std::string&) { return std::optional<std::string>(); };
        services.providers = &registry;
        // A pause that returns at once, so no wait the CLI asks for ends up in the timings.
        services.pause = [](int) {};
    }

    // Seconds for one `generate` of `images` prompts.
    double run(int images, int jobs) {
        // Named by the image count, so runs with the same count rewrite the same file.
        const std::filesystem::path prompts = home / ("prompts-" + std::to_string(images) + ".txt");
        std::string text;
        for (int i = 1; i <= images; ++i) {
            text += "A lighthouse at dusk, number " + std::to_string(i) + "\n\n";
        }
        test::write_bytes(prompts, text);
        // A fresh output folder for each run, so one run's images never stand in the way of the
        // next.
        test::TempFolder out;
        std::istringstream in;
        std::ostringstream result, err;
        cli::CliStreams streams{in, result, err, false};
        const auto start = std::chrono::steady_clock::now();
        const int code =
            cli::run_cli({"generate", prompts.string(), "--model", "SDXL", "--out",
                          out.path().string(), "--jobs", std::to_string(jobs), "--quiet"},
                         streams, services);
        const double seconds = Seconds(std::chrono::steady_clock::now() - start).count();
        // A failed run is reported on standard error, but its time is still returned.
        if (code != 0) {
            std::cerr << "run failed with " << code << ": " << err.str() << '\n';
        }
        return seconds;
    }

    test::StandInServer server;
    ProviderRegistry registry;
    test::TempFolder home;
    MemoryCredentialStore store{std::string("sk-bench")};
    cli::CliServices services;
};

// ru_maxrss is the process's peak so far, in KiB on Linux; it never falls, so each reading is at
// least the one before it.
long peak_rss_kib() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

}  // namespace

int main() {
    // The core logs every step to standard output; the figures go to standard error.
    std::freopen("/dev/null", "w", stdout);
    {
        Setup slow(std::chrono::milliseconds(300), 64 * 1024);
        const double one = slow.run(48, 1);
        const double eight = slow.run(48, 8);
        std::fprintf(stderr, "48 images, 300 ms answers: --jobs 1 %.2f s, --jobs 8 %.2f s, %.1fx\n",
                     one, eight, one / eight);
    }
    {
        Setup instant(std::chrono::milliseconds(0), 1'125'000);
        // An untimed run of 8 images first, so one-time costs of the first requests stay out of
        // the timed run.
        instant.run(8, 1);  // warm-up
        const int images = 48;
        const double seconds = instant.run(images, 1);
        test::TempFolder plain_out;
        const std::string url = instant.server.url(IMAGES_PATH);
        // The plain loop trusts the same CA file as the adapter's connection.
        const std::string ca_file = instant.server.connection().extra_ca_file;
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < images; ++i) {
            bench::plain_curl_image(url, ca_file,
                                    plain_out / ("image_" + std::to_string(i) + ".png"));
        }
        const double plain = Seconds(std::chrono::steady_clock::now() - start).count();
        std::fprintf(stderr,
                     "instant stand-in, 1.1 MB images: --jobs 1 %.2f ms per image, plain libcurl "
                     "loop %.2f ms per image, %.2fx\n",
                     seconds * 1000 / images, plain * 1000 / images, seconds / plain);
    }
    {
        Setup instant(std::chrono::milliseconds(0), 1'125'000);
        // Read once the Setup has encoded its 1.1 MB answer, so that allocation is already in the
        // baseline.
        const long before = peak_rss_kib();
        // 50 images first, so the 500-image reading shows whether the peak keeps growing with the
        // number of images.
        instant.run(50, 16);
        const long after_50 = peak_rss_kib();
        const double seconds = instant.run(500, 16);
        const long after_500 = peak_rss_kib();
        std::fprintf(stderr,
                     "--jobs 16, 1.1 MB images: peak RSS %ld KiB before, %ld KiB after 50 images, "
                     "%ld KiB after 500 images (%.1f s)\n",
                     before, after_50, after_500, seconds);
    }
    return 0;
}
