/*
 * The "OpenAI" adapter maps a catalogue name to a model identifier, styles the prompt, asks a new
 * OpenAIService for the image and writes its bytes to the output path. The adapter carries its own
 * connection, so every call it makes uses those settings.
 */
#include "services/providers/openai.h"

#include "services/providers/shared.h"

namespace orvanta::providers::openai {

const std::map<std::string, std::string, std::less<>> OPENAI_MODELS = {
    {"GPT-Image-1", "gpt-image-1"},
};

// Exact lookup: any other display name, an empty one included, gives
// openai_service::DEFAULT_MODEL.
std::string resolve_model(const std::string& display_name) {
    const auto found = OPENAI_MODELS.find(display_name);
    return found != OPENAI_MODELS.end() ? found->second
                                        : std::string(openai_service::DEFAULT_MODEL);
}

void generate_image(const std::string& prompt, const std::filesystem::path& output_path,
                    const std::string& model, const std::string& aspect_ratio,
                    const std::string& style, const std::string& api_key,
                    const ConnectionSettings& connection) {
    const std::string api_prompt = build_api_prompt(prompt, style);
    // Each call builds its own client from the resolved model and the captured connection.
    const OpenAIService client(resolve_model(model), connection);
    const std::string bytes = client.generate_image(api_prompt, api_key, aspect_ratio);
    write_image_bytes(output_path, bytes);
}

ProviderAdapter adapter(ConnectionSettings connection) {
    // The lambda owns the moved connection, so the adapter keeps working after the caller's
    // settings object is gone.
    return ProviderAdapter{
        IMPLEMENTED, [connection = std::move(connection)](
                         const std::string& prompt, const std::filesystem::path& output_path,
                         const std::string& model, const std::string& aspect_ratio,
                         const std::string& style, const std::string& api_key) {
            generate_image(prompt, output_path, model, aspect_ratio, style, api_key, connection);
        }};
}

}  // namespace orvanta::providers::openai
