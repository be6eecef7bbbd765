#include "core/providers/adapters/openrouter.h"

#include "core/catalogue/ai_providers.h"
#include "core/providers/adapters/shared.h"

namespace orvanta::providers::openrouter {

const std::map<std::string, std::string, std::less<>> OPENROUTER_MODELS = {
    {"FLUX Dev", "black-forest-labs/flux.2-pro"},
    {"FLUX Schnell", "black-forest-labs/flux.2-flex"},
    {"Recraft V3", "recraft-ai/recraft-v3"},
    {"GPT Image", "openai/gpt-5-image"},
    {"SDXL", std::string(openrouter_service::DEFAULT_MODEL)},
};

ResolvedModel resolve(const std::string& display_name) {
    ResolvedModel resolved;
    const std::optional<UserModel> user = find_user_model(SERVICE_NAME, display_name);
    if (user) {
        resolved.id = user->id;
    } else {
        const auto found = OPENROUTER_MODELS.find(display_name);
        resolved.id = found != OPENROUTER_MODELS.end() ? found->second
                                                       : std::string(DEFAULT_OPENROUTER_MODEL);
    }
    if (user && user->endpoint) {
        resolved.endpoint = *user->endpoint;
    } else {
        resolved.endpoint = uses_chat_completions_for_aspect_ratio(resolved.id)
                                ? ModelEndpoint::chat
                                : ModelEndpoint::images;
    }
    return resolved;
}

std::string resolve_model(const std::string& display_name) {
    return resolve(display_name).id;
}

void generate_image(const std::string& prompt, const std::filesystem::path& output_path,
                    const std::string& model, const std::string& aspect_ratio,
                    const std::string& style, const std::string& api_key,
                    const ConnectionSettings& connection) {
    ResolvedModel resolved = resolve(model);
    generate_with_client(OpenRouterService(std::move(resolved.id), connection, resolved.endpoint),
                         prompt, output_path, aspect_ratio, style, api_key);
}

ProviderAdapter adapter(ConnectionSettings connection) {
    return make_adapter(IMPLEMENTED, &generate_image, std::move(connection));
}

}  // namespace orvanta::providers::openrouter
