#pragma once

// Unicode rules shared by the core: whitespace is the Unicode White_Space property, and
// lengths, cuts and previews count code points, never bytes. Text is UTF-8.

#include <cstddef>
#include <string>
#include <string_view>

namespace orvanta::unicode {

bool is_valid_utf8(std::string_view text);

// Decodes one code point at `pos` and advances `pos`. Invalid bytes decode as U+FFFD,
// one byte at a time.
char32_t next_code_point(std::string_view text, std::size_t& pos);
void append_utf8(std::string& out, char32_t cp);

bool is_whitespace(char32_t cp);

// Byte length of the whitespace run that starts at `pos` (0 when none).
std::size_t whitespace_run(std::string_view text, std::size_t pos);

std::string_view trim(std::string_view text);
std::string_view trim_start(std::string_view text);
std::string_view trim_end(std::string_view text);

// Every run of whitespace becomes one space; the ends are trimmed.
std::string collapse_whitespace(std::string_view text);

std::size_t code_point_length(std::string_view text);
// The first `count` code points (the whole text when it is shorter).
std::string_view take_code_points(std::string_view text, std::size_t count);

// Full Unicode lower-casing (root locale).
std::string to_lower(std::string_view text);

// Replaces every byte sequence that is not valid UTF-8 with '?'.
std::string replace_invalid_utf8(std::string_view text);

}  // namespace orvanta::unicode
