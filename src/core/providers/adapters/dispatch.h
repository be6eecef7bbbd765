#pragma once

// The provider dispatch: service name -> adapter.

#include <filesystem>
#include <functional>
#include <map>
#include <string>

namespace orvanta {

struct ProviderAdapter {
    // An adapter without the flag counts as not implemented.
    bool IMPLEMENTED = false;
    // Writes one complete image file to output_path or throws one of the error kinds
    // (or a file-system error while writing). The prompt arrives unstyled; the model is the
    // catalogue's display name.
    std::function<void(const std::string& prompt, const std::filesystem::path& output_path,
                       const std::string& model, const std::string& aspect_ratio,
                       const std::string& style, const std::string& api_key)>
        generate_image;
};

using ProviderRegistry = std::map<std::string, ProviderAdapter>;

// The registry of the real adapters, built once.
const ProviderRegistry& provider_modules();
extern const ProviderRegistry& PROVIDER_MODULES;

// Looks the service up and calls its adapter; throws ProviderNotImplementedError
// "{provider} is not available." when there is no implemented adapter.
void generate_image(const ProviderRegistry& registry, const std::string& provider,
                    const std::string& prompt, const std::filesystem::path& output_path,
                    const std::string& model, const std::string& aspect_ratio,
                    const std::string& style, const std::string& api_key);

}  // namespace orvanta
