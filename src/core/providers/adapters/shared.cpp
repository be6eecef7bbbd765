/*
 * Holds the steps every adapter shares around its client: the styled prompt, the check that the
 * answer is an image, and the atomic write under the extension of its kind. generate_with_client
 * runs them in that order, so bytes that fail the check never reach the disk. make_adapter turns
 * an operation and a connection into a registry entry.
 */
#include "core/providers/adapters/shared.h"

#include "core/catalogue/style_enhancer.h"
#include "core/files/atomic_write.h"
#include "core/files/file_write_guard.h"
#include "core/files/image_signature.h"
#include "core/providers/exceptions.h"

namespace orvanta {

// The styling itself is wholly enhance_prompt's.
std::string build_api_prompt(const std::string& prompt, const std::string& style) {
    return enhance_prompt(prompt, style);
}

void write_image_bytes(const std::filesystem::path& path, std::string_view bytes) {
    // Held until the file is in place: a process that ends now leaves neither a temporary file
    // nor a missing image that the batch has already counted as saved.
    const FileWriteScope writing;
    write_bytes_atomically(path, bytes);
}

void save_image(const std::filesystem::path& output_path, std::string_view bytes) {
    // The path written can differ from output_path: its extension follows the bytes' kind.
    const std::filesystem::path image = with_image_extension(output_path, bytes);
    write_image_bytes(image, bytes);
    // Runs only after the write succeeded and relative to the path actually written; a throwing
    // write leaves the leftovers in place.
    remove_unfinished_siblings(image);
}

void require_image_bytes(std::string_view bytes) {
    if (!looks_like_image(bytes)) {
        throw ImageGenerationError("The service returned something that is not an image.");
    }
}

ProviderAdapter make_adapter(bool implemented, AdapterOperation operation,
                             ConnectionSettings connection) {
    // The connection is captured by value and passed to the operation on every call, so each
    // request through this entry uses the same settings.
    return ProviderAdapter{
        implemented, [operation, connection = std::move(connection)](
                         const std::string& prompt, const std::filesystem::path& output_path,
                         const std::string& model, const std::string& aspect_ratio,
                         const std::string& style, const std::string& api_key) {
            operation(prompt, output_path, model, aspect_ratio, style, api_key, connection);
        }};
}

}  // namespace orvanta
