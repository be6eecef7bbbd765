/*
 * Maps service names to adapters and sends one image request to the adapter named. The registry is
 * a function-local static, built on its first call; PROVIDER_MODULES binds a reference to it
 * during static initialisation. generate_image refuses an unknown name, an adapter without
 * IMPLEMENTED and an empty operation, each with the same error.
 */
#include "core/providers/adapters/dispatch.h"

#include "core/providers/adapters/openai.h"
#include "core/providers/adapters/openrouter.h"
#include "core/providers/exceptions.h"

namespace orvanta {

const ProviderRegistry& provider_modules() {
    static const ProviderRegistry registry{
        {"OpenRouter", providers::openrouter::adapter()},
        {"OpenAI", providers::openai::adapter()},
    };
    return registry;
}

const ProviderRegistry& PROVIDER_MODULES = provider_modules();

void generate_image(const ProviderRegistry& registry, const std::string& provider,
                    const std::string& prompt, const std::filesystem::path& output_path,
                    const std::string& model, const std::string& aspect_ratio,
                    const std::string& style, const std::string& api_key) {
    const auto entry = registry.find(provider);
    // Calling an empty std::function would throw bad_function_call, so an entry without an
    // operation is reported as not available instead.
    if (entry == registry.end() || !entry->second.IMPLEMENTED || !entry->second.generate_image) {
        throw ProviderNotImplementedError(provider + " is not available.");
    }
    entry->second.generate_image(prompt, output_path, model, aspect_ratio, style, api_key);
}

}  // namespace orvanta
