// parse_prompts against a plain copy of the same text, in the same run.

#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "core/prompts/prompt_parser.h"

namespace {

// About `bytes` of prompt text: ~100-byte prompts, some spanning two lines, separated by blank
// lines that sometimes hold spaces and tabs.
std::string make_prompt_text(std::size_t bytes) {
    // The fixed seed makes the same text on every run, so figures can be compared across runs.
    std::mt19937 random(42);
    // Two of the words hold non-ASCII letters, so the text contains multi-byte UTF-8 sequences.
    static const char* const WORDS[] = {"red",  "fox",    "snow",   "city", "night",  "neon",
                                        "rain", "forest", "castle", "sky",  "ocean",  "glow",
                                        "café", "détail", "misty",  "dawn", "golden", "street"};
    std::string text;
    text.reserve(bytes + 256);
    int index = 0;
    while (text.size() < bytes) {
        std::string prompt = "Prompt " + std::to_string(++index) + ":";
        // Words are added until the prompt reaches 95 bytes, so with its last word each prompt
        // ends near 100 bytes; about one word in 40 is followed by a newline, which spreads the
        // prompt over two lines.
        while (prompt.size() < 95) {
            prompt += ' ';
            prompt += WORDS[random() % std::size(WORDS)];
            if (random() % 40 == 0) {
                prompt += '\n';
            }
        }
        text += prompt;
        // A quarter of the separators are a blank line holding a space and a tab, a quarter are
        // three newlines, and the remaining half (cases 2 and 3) are two newlines.
        switch (random() % 4) {
            case 0:
                text += "\n \t \n";
                break;
            case 1:
                text += "\n\n\n";
                break;
            default:
                text += "\n\n";
        }
    }
    return text;
}

const std::string& text_of(std::size_t megabytes) {
    // Both texts are built on the first call, outside any timed loop; any argument other than 1
    // returns the 10 MB text.
    static const std::string one = make_prompt_text(1u << 20);
    static const std::string ten = make_prompt_text(10u << 20);
    return megabytes == 1 ? one : ten;
}

void BM_ParsePrompts(benchmark::State& state) {
    const std::string& text = text_of(static_cast<std::size_t>(state.range(0)));
    std::size_t count = 0;
    for (auto _ : state) {
        auto prompts = orvanta::parse_prompts(text);
        // The count from the last iteration is reported as a counter, so the number of prompts
        // found can be checked beside the time.
        count = prompts.size();
        benchmark::DoNotOptimize(prompts);
    }
    state.counters["prompts"] = static_cast<double>(count);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(text.size()));
}

void BM_PlainCopy(benchmark::State& state) {
    const std::string& text = text_of(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        std::string copy = text;
        benchmark::DoNotOptimize(copy.data());
        // ClobberMemory keeps the copy from being optimized away, so this measures one allocation
        // and one pass over the same bytes the parser reads.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(text.size()));
}

}  // namespace

BENCHMARK(BM_ParsePrompts)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainCopy)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);
