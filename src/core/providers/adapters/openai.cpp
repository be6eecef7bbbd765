#include "core/providers/adapters/openai.h"

#include "core/catalogue/ai_providers.h"
#include "core/providers/adapters/shared.h"

namespace orvanta::providers::openai {

const std::map<std::string, std::string, std::less<>> OPENAI_MODELS = {
    {"GPT Image 2.6 Flare", "gpt-image-2.6-flare"},
    {"GPT Image 2.6 Sunburst", "gpt-image-2.6-sunburst"},
    {"GPT Image 2.5 Flare", "gpt-image-2.5-flare"},
    {"GPT Image 2.5 Sunburst", "gpt-image-2.5-sunburst"},
    {"GPT Image 2", "gpt-image-2"},
    // Shut down by the service; kept so that a saved choice still says what it asks for.
    {"GPT-Image-1", "gpt-image-1"},
};

std::string resolve_model(const std::string& display_name) {
    if (auto user = find_user_model(SERVICE_NAME, display_name)) {
        return std::move(user->id);
    }
    const auto found = OPENAI_MODELS.find(display_name);
    return found != OPENAI_MODELS.end() ? found->second
                                        : std::string(openai_service::DEFAULT_MODEL);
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
