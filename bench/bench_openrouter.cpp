// Per-image cost of the OpenRouter adapter against the local HTTPS stand-in answering a 1.5 MB
// Base64 image, beside a plain libcurl loop doing the same work (new connection, POST, JSON,
// Base64, file write), plus the lenient decoder's throughput.
//
//   build-net/bench/orvanta_bench --benchmark_filter='OpenRouter|PlainCurl|Decode'

#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <openssl/evp.h>

#include <cstdio>
#include <string>

#include "common/plain_curl_image.h"
#include "core/net/http_client.h"
#include "core/providers/adapters/openrouter.h"
#include "core/text/base64.h"
#include "support/stand_in_server.h"
#include "support/temp_folder.h"
#include "support/test_certificates.h"
#include "support/test_data.h"

namespace {

using orvanta::Json;
using orvanta::test::ScriptedAnswer;
using orvanta::test::StandInServer;

// About 1.1 MB of image bytes: 1.5 MB once in Base64.
const std::string& image_bytes() {
    // Built once, on the first call, as a function-local static, so every benchmark shares the
    // same bytes and none of them pays for making them inside its timed loop.
    static const std::string bytes = orvanta::test::fake_png(1'125'000);
    return bytes;
}

// Encoded once from image_bytes() at 4 characters per 3 bytes, so 1,125,000 bytes become 1,500,000
// characters; the server's answer and every SetBytesProcessed figure use this same text.
const std::string& image_base64() {
    static const std::string text = orvanta::test::base64_encode(image_bytes());
    return text;
}

StandInServer& server() {
    // The server is made on the heap and never deleted, so it lives until the process ends; the
    // lambda runs once, for whichever benchmark asks first, and later benchmarks reuse the same
    // server and answer.
    static StandInServer* instance = [] {
        auto* s = new StandInServer(orvanta::test::Transport::Https);
        // Every request to the images path gets this one JSON answer, a single data entry holding
        // the Base64 image, whatever the request body says.
        s->set_default("/api/v1/images",
                       ScriptedAnswer::json({{"data", {{{"b64_json", image_base64()}}}}}));
        return s;
    }();
    return *instance;
}

void BM_OpenRouterAdapter(benchmark::State& state) {
    StandInServer& local = server();
    orvanta::test::TempFolder folder;
    const auto output = folder / "image.png";
    // Built from the local server's connection, so the adapter's requests go to that server.
    const auto adapter = orvanta::providers::openrouter::adapter(local.connection());
    // The adapter logs every step; keep that off the report.
    std::FILE* real_stdout = stdout;
    std::FILE* null_out = std::fopen("/dev/null", "w");
    // The original pointer is kept in real_stdout and put back after the loop, before the null
    // file is closed, so output after this benchmark prints normally.
    stdout = null_out;
    for (auto _ : state) {
        // Every iteration writes the same output path, so the file is overwritten each time rather
        // than one being kept per image.
        adapter.generate_image("A red fox in snow", output, "SDXL", "1:1", "None", "sk-bench");
    }
    stdout = real_stdout;
    std::fclose(null_out);
    // Counts only the Base64 text per image, as BM_PlainCurlLoop does, so the two throughput
    // figures compare directly.
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(image_base64().size()));
}
BENCHMARK(BM_OpenRouterAdapter)->Unit(benchmark::kMillisecond)->MinTime(3.0);

void BM_PlainCurlLoop(benchmark::State& state) {
    StandInServer& local = server();
    // Global HTTP setup is done before the loop, so no timed transfer includes it.
    orvanta::http_global_init();
    orvanta::test::TempFolder folder;
    const auto output = folder / "image.png";
    const std::string url = local.url("/api/v1/images");
    const std::string ca = orvanta::test::test_certificates().ca_file.string();
    for (auto _ : state) {
        // SkipWithError ends the benchmark loop and reports the run as an error instead of a time.
        if (!orvanta::bench::plain_curl_image(url, ca, output)) {
            state.SkipWithError("transfer failed");
        }
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(image_base64().size()));
}
BENCHMARK(BM_PlainCurlLoop)->Unit(benchmark::kMillisecond)->MinTime(3.0);

void BM_DecodeLenient(benchmark::State& state) {
    const std::string& text = image_base64();
    for (auto _ : state) {
        auto bytes = orvanta::lenient_base64_decode(text);
        benchmark::DoNotOptimize(bytes);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_DecodeLenient)->Unit(benchmark::kMillisecond);

// The same text wrapped at 76 characters per line, as mail-style encoders write it.
void BM_DecodeLenientWrapped(benchmark::State& state) {
    const std::string& plain = image_base64();
    std::string text;
    // A CRLF after each 76-character slice: 1,500,000 characters make 19,737 lines (the last holds
    // 64), adding 39,474 bytes, and the throughput counts this wrapped size.
    for (size_t i = 0; i < plain.size(); i += 76) {
        text += plain.substr(i, 76) + "\r\n";
    }
    for (auto _ : state) {
        auto bytes = orvanta::lenient_base64_decode(text);
        benchmark::DoNotOptimize(bytes);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_DecodeLenientWrapped)->Unit(benchmark::kMillisecond);

void BM_DecodeOpenSsl(benchmark::State& state) {
    const std::string& text = image_base64();
    // Sized once, outside the loop, at 3 bytes per 4 characters (1,500,000 characters give
    // 1,125,000 bytes), so unlike the lenient decoder no allocation is timed.
    std::string bytes(text.size() / 4 * 3, '\0');
    for (auto _ : state) {
        const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(bytes.data()),
                                      reinterpret_cast<const unsigned char*>(text.data()),
                                      static_cast<int>(text.size()));
        benchmark::DoNotOptimize(n);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_DecodeOpenSsl)->Unit(benchmark::kMillisecond);

}  // namespace
