#pragma once

// The "OpenAI" adapter of the provider dispatch.

#include <filesystem>
#include <map>
#include <string>

#include "core/net/http_client.h"
#include "core/providers/adapters/dispatch.h"
#include "core/providers/openai_service.h"

namespace orvanta::providers::openai {

inline constexpr bool IMPLEMENTED = true;

// Catalogue display name -> model identifier sent.
extern const std::map<std::string, std::string, std::less<>>& OPENAI_MODELS;

inline constexpr const char* SERVICE_NAME = "OpenAI";

// Exact lookup, the user's models first (they may redefine a built-in name); an unknown
// display name gives the client's default model.
std::string resolve_model(const std::string& display_name);

// Styles the prompt, asks a new client for the image and writes the bytes to output_path.
void generate_image(const std::string& prompt, const std::filesystem::path& output_path,
                    const std::string& model, const std::string& aspect_ratio,
                    const std::string& style, const std::string& api_key,
                    const ConnectionSettings& connection = default_openai_connection());

// The adapter for a registry; the connection is only changed by tests.
ProviderAdapter adapter(ConnectionSettings connection = default_openai_connection());

}  // namespace orvanta::providers::openai
