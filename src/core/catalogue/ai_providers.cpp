#include "core/catalogue/ai_providers.h"

#include <algorithm>
#include <memory>
#include <mutex>

namespace orvanta {

const std::vector<std::string> PROVIDER_OPTIONS{"OpenRouter", "OpenAI"};
const std::string DEFAULT_PROVIDER = "OpenRouter";
// The first model of each service is its default. Names saved by earlier versions stay in the
// table (a saved choice names them), after the models the services serve today.
const std::map<std::string, std::vector<std::string>> PROVIDER_MODELS{
    {"OpenRouter", {"FLUX Dev", "FLUX Schnell", "Recraft V3", "GPT Image", "SDXL"}},
    {"OpenAI",
     {"GPT Image 2.6 Flare", "GPT Image 2.6 Sunburst", "GPT Image 2.5 Flare",
      "GPT Image 2.5 Sunburst", "GPT Image 2", "GPT-Image-1"}},
};

namespace {

// Replaced whole, never changed in place: a reader keeps the list it took even when a new one
// is installed meanwhile.
std::mutex installed_mutex;
std::shared_ptr<const UserModels> installed_models;

std::shared_ptr<const UserModels> installed() {
    const std::lock_guard lock(installed_mutex);
    return installed_models;
}

}  // namespace

std::vector<std::string> get_models_for_provider(const std::string& provider) {
    const std::string& service = PROVIDER_MODELS.contains(provider) ? provider : DEFAULT_PROVIDER;
    std::vector<std::string> models = PROVIDER_MODELS.at(service);
    if (const auto user = installed()) {
        const auto entries = user->find(service);
        if (entries != user->end()) {
            for (const UserModel& model : entries->second) {
                // A built-in name keeps its place; only its identifier changes.
                if (std::find(models.begin(), models.end(), model.name) == models.end()) {
                    models.push_back(model.name);
                }
            }
        }
    }
    return models;
}

std::string get_default_model_for_provider(const std::string& provider) {
    return get_models_for_provider(provider).front();
}

void install_user_models(UserModels models) {
    auto replacement =
        models.empty() ? nullptr : std::make_shared<const UserModels>(std::move(models));
    const std::lock_guard lock(installed_mutex);
    installed_models = std::move(replacement);
}

std::optional<UserModel> find_user_model(const std::string& provider, const std::string& name) {
    const auto user = installed();
    if (!user) {
        return std::nullopt;
    }
    const auto entries = user->find(provider);
    if (entries == user->end()) {
        return std::nullopt;
    }
    for (const UserModel& model : entries->second) {
        if (model.name == name) {
            return model;
        }
    }
    return std::nullopt;
}

}  // namespace orvanta
