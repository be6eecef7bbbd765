/*
 * The "OpenAI" adapter. Each request resolves the catalogue's display name to a model id, builds a
 * new OpenAIService over the given connection and hands it to generate_with_client, which styles
 * the prompt, checks the answer and saves it. adapter() binds generate_image and a connection
 * through make_adapter.
 */
#include "core/providers/adapters/openai.h"

#include "core/catalogue/ai_providers.h"
#include "core/providers/adapters/shared.h"

namespace orvanta::providers::openai {

const std::map<std::string, std::string, std::less<>>& OPENAI_MODELS =
    builtin_model_ids(SERVICE_NAME);

std::string resolve_model(const std::string& display_name) {
    // A name the catalogue lookup does not find falls back to the service's default model rather
    // than failing the request.
    if (auto model = find_catalogue_model(SERVICE_NAME, display_name)) {
        return std::move(model->id);
    }
    return std::string(openai_service::DEFAULT_MODEL);
}

void generate_image(const std::string& prompt, const std::filesystem::path& output_path,
                    const std::string& model, const std::string& aspect_ratio,
                    const std::string& style, const std::string& api_key,
                    const ConnectionSettings& connection) {
    generate_with_client(OpenAIService(resolve_model(model), connection), prompt, output_path,
                         aspect_ratio, style, api_key);
}

ProviderAdapter adapter(ConnectionSettings connection) {
    return make_adapter(IMPLEMENTED, &generate_image, std::move(connection));
}

}  // namespace orvanta::providers::openai
