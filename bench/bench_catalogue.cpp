// The merged model catalogue with a service's live list of 400 image models beside the
// built-in table alone, and reading a kept list of that size: what filling the model menu and
// starting with a kept list cost.

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "core/catalogue/ai_providers.h"
#include "core/catalogue/live_models.h"

namespace {

using namespace orvanta;

LiveModelList list_of(int count) {
    LiveModelList list{std::chrono::system_clock::now(), {}};
    for (int i = 0; i < count; ++i) {
        list.models.push_back(
            LiveModel{"maker-" + std::to_string(i % 40) + "/image-model-" + std::to_string(i),
                      "Maker " + std::to_string(i % 40) + ": Image Model " + std::to_string(i),
                      i % 3 == 0, i % 5 == 0 ? std::optional(0.04) : std::nullopt});
    }
    return list;
}

void BM_CatalogueModels(benchmark::State& state) {
    const int live = static_cast<int>(state.range(0));
    install_live_models("OpenRouter", live > 0 ? std::optional(list_of(live)) : std::nullopt);
    for (auto _ : state) {
        benchmark::DoNotOptimize(catalogue_models("OpenRouter"));
    }
    install_live_models("OpenRouter", std::nullopt);
}
BENCHMARK(BM_CatalogueModels)->Arg(0)->Arg(400)->Unit(benchmark::kMicrosecond);

void BM_ParseKeptList(benchmark::State& state) {
    const std::string text = live_list_file_text(list_of(static_cast<int>(state.range(0))));
    for (auto _ : state) {
        benchmark::DoNotOptimize(parse_live_list_file(text));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParseKeptList)->Arg(400)->Unit(benchmark::kMicrosecond);

}  // namespace
