#pragma once

// The user's models for the length of one test: installed at construction, the built-in
// catalogue alone restored at the end, so no test sees another's models.

#include <utility>

#include "core/catalogue/ai_providers.h"

namespace orvanta::test {

class InstalledUserModels {
  public:
    explicit InstalledUserModels(UserModels models = {}) { install_user_models(std::move(models)); }
    ~InstalledUserModels() { install_user_models({}); }
    InstalledUserModels(const InstalledUserModels&) = delete;
    InstalledUserModels& operator=(const InstalledUserModels&) = delete;
};

}  // namespace orvanta::test
