#pragma once

// Telling image bytes from anything else a service may hand back instead (an error page, a
// JSON message, text that a lenient Base64 decoder turned into bytes), and a whole image file
// from one that was cut short.

#include <array>
#include <filesystem>
#include <string_view>

namespace orvanta {

// Whether `bytes` start like an image: PNG, JPEG, WebP, GIF, AVIF/HEIF, or SVG text whose root
// element is <svg> (after an optional byte-order mark, XML declaration, comments and document
// type, all within the first few KiB). Only the start is looked at.
bool looks_like_image(std::string_view bytes);

// Whether `bytes` are a whole image: they start like one and, for PNG, hold the IEND chunk
// within their last 4 KiB; for JPEG, the end-of-image marker FF D9. Other formats are judged
// by their start.
bool is_whole_image(std::string_view bytes);

// is_whole_image for a file on disk, reading only its start and its end. False when the file
// cannot be read or is not a regular file.
bool is_whole_image_file(const std::filesystem::path& path);

// The extensions a saved image may carry, the usual one first.
inline constexpr std::array<std::string_view, 7> IMAGE_EXTENSIONS = {
    ".png", ".jpg", ".webp", ".gif", ".svg", ".avif", ".heic"};

// The extension that says what the bytes hold (".png", ".jpg", ".webp", ".gif", ".svg",
// ".avif", ".heic"); empty when they do not start like an image.
std::string_view image_file_extension(std::string_view bytes);

// `path` with the extension of its bytes: a service asked for PNG may answer JPEG, WebP or SVG,
// and a file's name must not lie about its content. Unchanged for bytes of no known kind.
std::filesystem::path with_image_extension(const std::filesystem::path& path,
                                           std::string_view bytes);

// Removes the files named like `image` under the other image extensions that do not hold a
// whole image: what an earlier attempt at the same image left cut short. Never fails.
void remove_unfinished_siblings(const std::filesystem::path& image);

}  // namespace orvanta
