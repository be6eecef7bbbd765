/*
 * The "OpenRouter" adapter resolves the catalogue name, hands a new OpenRouterService to the
 * shared generate_with_client, and enters the registry through make_adapter with its connection
 * bound.
 */
#include "services/providers/openrouter.h"

#include "services/providers/shared.h"

namespace orvanta::providers::openrouter {

// The keys are what the window shows and the values are sent unchanged, so a label need not match
// its identifier; "SDXL" maps to the service's default.
const std::map<std::string, std::string, std::less<>> OPENROUTER_MODELS = {
    {"FLUX Dev", "black-forest-labs/flux.2-pro"},
    {"FLUX Schnell", "black-forest-labs/flux.2-flex"},
    {"Recraft V3", "recraft-ai/recraft-v3"},
    {"GPT Image", "openai/gpt-5-image"},
    {"SDXL", std::string(openrouter_service::DEFAULT_MODEL)},
};

std::string resolve_model(const std::string& display_name) {
    const auto found = OPENROUTER_MODELS.find(display_name);
    return found != OPENROUTER_MODELS.end() ? found->second : std::string(DEFAULT_OPENROUTER_MODEL);
}

void generate_image(const std::string& prompt, const std::filesystem::path& output_path,
                    const std::string& model, const std::string& aspect_ratio,
                    const std::string& style, const std::string& api_key,
                    const ConnectionSettings& connection) {
    generate_with_client(OpenRouterService(resolve_model(model), connection), prompt, output_path,
                         aspect_ratio, style, api_key);
}

ProviderAdapter adapter(ConnectionSettings connection) {
    // The function pointer ignores the header's default argument, so the bound connection is
    // always the one passed on each call.
    return make_adapter(IMPLEMENTED, &generate_image, std::move(connection));
}

}  // namespace orvanta::providers::openrouter
