/*
 * The "OpenRouter" adapter. Each request resolves the display name to a model id and an endpoint
 * kind, builds a new OpenRouterService with both over the given connection and runs it through
 * generate_with_client. adapter() binds generate_image and a connection for the registry.
 */
#include "core/providers/adapters/openrouter.h"

#include "core/catalogue/ai_providers.h"
#include "core/providers/adapters/shared.h"

namespace orvanta::providers::openrouter {

const std::map<std::string, std::string, std::less<>>& OPENROUTER_MODELS =
    builtin_model_ids(SERVICE_NAME);

ResolvedModel resolve(const std::string& display_name) {
    if (auto model = find_catalogue_model(SERVICE_NAME, display_name)) {
        // A catalogue model brings its own endpoint with its id.
        return {std::move(model->id), model->endpoint};
    }
    const std::string id(DEFAULT_OPENROUTER_MODEL);
    // The default id has no catalogue entry, so its endpoint follows model_id_uses_chat: chat when
    // that holds, images otherwise.
    return {id, model_id_uses_chat(id) ? ModelEndpoint::chat : ModelEndpoint::images};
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
