#pragma once

// The two operations every adapter shares.

#include <filesystem>
#include <string>
#include <string_view>

namespace orvanta {

// The prompt actually sent: the prompt with the style's suffix.
std::string build_api_prompt(const std::string& prompt, const std::string& style);

// Creates or truncates the file and writes the bytes unchanged, in one piece.
// Throws std::filesystem::filesystem_error.
void write_image_bytes(const std::filesystem::path& path, std::string_view bytes);

}  // namespace orvanta
