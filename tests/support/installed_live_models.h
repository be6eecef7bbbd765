#pragma once

// Live model lists for the length of one test: installed at construction, removed at the end,
// so no test sees another's lists.

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/catalogue/ai_providers.h"
#include "core/catalogue/live_models.h"

namespace orvanta::test {

class InstalledLiveModels {
  public:
    InstalledLiveModels() = default;
    ~InstalledLiveModels() {
        for (const auto& service : PROVIDER_OPTIONS) {
            install_live_models(service, std::nullopt);
        }
    }
    InstalledLiveModels(const InstalledLiveModels&) = delete;
    InstalledLiveModels& operator=(const InstalledLiveModels&) = delete;

    // Installs `models` for the service, fetched `age` ago.
    void install(const std::string& service, std::vector<LiveModel> models,
                 std::chrono::system_clock::duration age = std::chrono::minutes(1)) {
        install_live_models(
            service, LiveModelList{std::chrono::system_clock::now() - age, std::move(models)});
    }
};

}  // namespace orvanta::test
