#include "cli/models_command.h"

#include "services/ai_providers.h"
#include "services/image_options.h"
#include "services/providers/openai.h"
#include "services/providers/openrouter.h"
#include "services/style_enhancer.h"

namespace orvanta::cli {

namespace {

// The identifier sent for a display name, as the service's adapter resolves it.
std::string model_id(const std::string& service, const std::string& model) {
    if (service == "OpenAI") {
        return providers::openai::resolve_model(model);
    }
    return providers::openrouter::resolve_model(model);
}

}  // namespace

void list_models(std::ostream& out) {
    out << "Services and models (display name, then the id sent):\n";
    for (const auto& service : PROVIDER_OPTIONS) {
        out << "  " << service << (service == DEFAULT_PROVIDER ? " (default)" : "") << '\n';
        for (const auto& model : get_models_for_provider(service)) {
            out << "    " << model << "  " << model_id(service, model) << '\n';
        }
    }
    out << "Styles:\n";
    for (const auto& style : STYLE_OPTIONS) {
        out << "  " << style << (style == DEFAULT_STYLE ? " (default)" : "") << '\n';
    }
    out << "Sizes:\n";
    for (const auto size : IMAGE_SIZE_OPTIONS) {
        out << "  " << size << (size == DEFAULT_IMAGE_SIZE ? " (default)" : "") << '\n';
    }
    out << "Variations:\n";
    for (const int count : VARIATION_OPTIONS) {
        out << "  " << count << (count == DEFAULT_VARIATION_COUNT ? " (default)" : "") << '\n';
    }
}

}  // namespace orvanta::cli
