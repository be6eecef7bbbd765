#pragma once

// The "OpenRouter" adapter of the provider dispatch.

#include <filesystem>
#include <map>
#include <string>
#include <string_view>

#include "core/catalogue/model_endpoint.h"
#include "core/net/http_client.h"
#include "core/providers/adapters/dispatch.h"
#include "core/providers/openrouter_service.h"

namespace orvanta::providers::openrouter {

inline constexpr bool IMPLEMENTED = true;

// Catalogue display name -> model identifier sent. The labels are only labels: the identifier
// sent is the one here.
extern const std::map<std::string, std::string, std::less<>>& OPENROUTER_MODELS;
inline constexpr std::string_view DEFAULT_OPENROUTER_MODEL = openrouter_service::DEFAULT_MODEL;

inline constexpr const char* SERVICE_NAME = "OpenRouter";

// What a display name is sent as.
struct ResolvedModel {
    std::string id;
    ModelEndpoint endpoint = ModelEndpoint::images;
};

// Exact lookup in the merged catalogue (the user's models may redefine a built-in name, a live
// list adds models); an unknown display name gives DEFAULT_OPENROUTER_MODEL. The endpoint is
// the user's choice when given, else the rule of the built-in models: FLUX-family identifiers
// use chat.
ResolvedModel resolve(const std::string& display_name);
std::string resolve_model(const std::string& display_name);

// Styles the prompt, asks a new client for the image and writes the bytes to output_path.
void generate_image(const std::string& prompt, const std::filesystem::path& output_path,
                    const std::string& model, const std::string& aspect_ratio,
                    const std::string& style, const std::string& api_key,
                    const ConnectionSettings& connection = default_openrouter_connection());

// The adapter for a registry; the connection is only changed by tests.
ProviderAdapter adapter(ConnectionSettings connection = default_openrouter_connection());

}  // namespace orvanta::providers::openrouter
