#pragma once

// The "OpenRouter" adapter of the provider dispatch.

#include <filesystem>
#include <map>
#include <string>
#include <string_view>

#include "services/http_client.h"
#include "services/openrouter_service.h"
#include "services/providers/dispatch.h"

namespace orvanta::providers::openrouter {

inline constexpr bool IMPLEMENTED = true;

// Catalogue display name -> model identifier sent. The labels are only labels: the identifier
// sent is the one here.
extern const std::map<std::string, std::string, std::less<>> OPENROUTER_MODELS;
inline constexpr std::string_view DEFAULT_OPENROUTER_MODEL = openrouter_service::DEFAULT_MODEL;

// Exact lookup; an unknown display name gives DEFAULT_OPENROUTER_MODEL.
std::string resolve_model(const std::string& display_name);

// Styles the prompt, asks a new client for the image and writes the bytes to output_path.
void generate_image(const std::string& prompt, const std::filesystem::path& output_path,
                    const std::string& model, const std::string& aspect_ratio,
                    const std::string& style, const std::string& api_key,
                    const ConnectionSettings& connection = default_openrouter_connection());

// The adapter for a registry; the connection is only changed by tests.
ProviderAdapter adapter(ConnectionSettings connection = default_openrouter_connection());

}  // namespace orvanta::providers::openrouter
