#pragma once

// The two operations every adapter shares.

#include <filesystem>
#include <string>
#include <string_view>

#include "core/net/http_client.h"
#include "core/providers/adapters/dispatch.h"

namespace orvanta {

// The prompt actually sent: the prompt with the style's suffix.
std::string build_api_prompt(const std::string& prompt, const std::string& style);

// Writes the bytes unchanged to the file, whole or not at all: a file under `path` is never
// cut short, and a file already there stays as it was when the write fails.
// Throws std::filesystem::filesystem_error.
void write_image_bytes(const std::filesystem::path& path, std::string_view bytes);

// Throws ImageGenerationError when the bytes do not start like an image: an error page or a
// message that reached the client as the image must not be saved and counted as one.
void require_image_bytes(std::string_view bytes);

// Writes image bytes under `output_path` with the extension of their kind (a JPEG asked for as
// PNG is saved as .jpg), then removes what earlier attempts left cut short under the others.
void save_image(const std::filesystem::path& output_path, std::string_view bytes);

// The work of every adapter around its client: style the prompt, ask the client for the image,
// save the bytes unchanged once they are known to be an image.
template <class Client>
void generate_with_client(const Client& client, const std::string& prompt,
                          const std::filesystem::path& output_path, const std::string& aspect_ratio,
                          const std::string& style, const std::string& api_key) {
    const std::string bytes =
        client.generate_image(build_api_prompt(prompt, style), api_key, aspect_ratio);
    require_image_bytes(bytes);
    save_image(output_path, bytes);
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
