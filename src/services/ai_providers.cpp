/*
 * Holds the fixed list of image services and their models, with lookups that fall back to the
 * default service.
 */
#include "services/ai_providers.h"

namespace orvanta {

const std::vector<std::string> PROVIDER_OPTIONS{"OpenRouter", "OpenAI"};
const std::string DEFAULT_PROVIDER = "OpenRouter";
const std::map<std::string, std::vector<std::string>> PROVIDER_MODELS{
    {"OpenRouter", {"FLUX Dev", "FLUX Schnell", "Recraft V3", "GPT Image", "SDXL"}},
    {"OpenAI", {"GPT-Image-1"}},
};

std::vector<std::string> get_models_for_provider(const std::string& provider) {
    const auto entry = PROVIDER_MODELS.find(provider);
    if (entry != PROVIDER_MODELS.end()) {
        return entry->second;
    }
    // An unknown or empty name gets the default service's list, so front() below always finds a
    // model, since every listed service has at least one.
    return PROVIDER_MODELS.at(DEFAULT_PROVIDER);
}

std::string get_default_model_for_provider(const std::string& provider) {
    return get_models_for_provider(provider).front();
}

}  // namespace orvanta
