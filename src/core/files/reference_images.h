#pragma once

// Images a pack is drawn after: chosen by the user, checked before any request, read and
// encoded once for the whole pack however many requests carry them.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace orvanta {

inline constexpr std::size_t MAX_REFERENCE_IMAGES = 8;
inline constexpr std::size_t MAX_REFERENCE_BYTES = 20 * 1000 * 1000;

struct ReferenceImage {
    std::filesystem::path source;
    // "image/png", "image/jpeg" or "image/webp".
    std::string media_type;
    // ".png", ".jpg" or ".webp".
    std::string extension;
    // Shared by every request of the pack.
    std::shared_ptr<const std::string> bytes;
    std::shared_ptr<const std::string> base64;

    // "data:<media type>;base64,<bytes>".
    std::string data_url() const;
};

enum class ReferenceFault {
    // The file does not exist.
    missing,
    // It exists but cannot be read (permissions, not a regular file, a read error).
    unreadable,
    // Its bytes are not a PNG, JPEG or WebP image.
    not_an_image,
    too_large,
    // More than MAX_REFERENCE_IMAGES were given.
    too_many,
};

struct ReferenceProblem {
    ReferenceFault fault;
    // A sentence naming the file and the reason.
    std::string message;
};

// The name a reference has in a pack and in a request: reference_01.png, reference_02.jpg, ...
// (`index` from 0).
std::string reference_file_name(std::size_t index, const std::string& extension);

// One reference, or why it cannot be one.
std::variant<ReferenceImage, ReferenceProblem> load_reference_image(
    const std::filesystem::path& file);

// Every reference in order, or the first problem; a ninth one is refused before any is read.
std::variant<std::vector<ReferenceImage>, ReferenceProblem> load_reference_images(
    const std::vector<std::filesystem::path>& files);

}  // namespace orvanta
