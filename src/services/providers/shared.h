#pragma once

// The two operations every adapter shares.

#include <filesystem>
#include <string>
#include <string_view>

#include "services/http_client.h"
#include "services/providers/dispatch.h"

namespace orvanta {

// The prompt actually sent: the prompt with the style's suffix.
std::string build_api_prompt(const std::string& prompt, const std::string& style);

// Creates or truncates the file and writes the bytes unchanged, in one piece.
// Throws std::filesystem::filesystem_error.
void write_image_bytes(const std::filesystem::path& path, std::string_view bytes);

// The work of every adapter around its client: style the prompt, ask the client for the image,
// write the bytes unchanged.
template <class Client>
void generate_with_client(const Client& client, const std::string& prompt,
                          const std::filesystem::path& output_path, const std::string& aspect_ratio,
                          const std::string& style, const std::string& api_key) {
    write_image_bytes(
        output_path, client.generate_image(build_api_prompt(prompt, style), api_key, aspect_ratio));
}

// An adapter's generate operation, with the connection it talks through.
using AdapterOperation = void (*)(const std::string& prompt,
                                  const std::filesystem::path& output_path,
                                  const std::string& model, const std::string& aspect_ratio,
                                  const std::string& style, const std::string& api_key,
                                  const ConnectionSettings& connection);

// A registry entry that runs `operation` over `connection`.
ProviderAdapter make_adapter(bool implemented, AdapterOperation operation,
                             ConnectionSettings connection);

}  // namespace orvanta
