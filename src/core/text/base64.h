#pragma once

// The one Base64 rule for every image text a service sends back. Services break lines, pad
// sloppily or mix in URL-safe characters, so decoding is lenient about noise but strict about
// a truncated last group.

#include <optional>
#include <string>
#include <string_view>

namespace orvanta {

// Decodes Base64 (RFC 4648 standard alphabet, "=" as pad) leniently:
// - any byte outside ASCII makes it fail;
// - every other character that is neither in the alphabet nor "=" is skipped;
// - a last group of two or three alphabet characters must be closed by "==" or "="
//   respectively, a last group of one always fails;
// - a "=" that does not close a group is skipped, and everything after the pad characters
//   that close a group is ignored;
// - a text without alphabet characters decodes to no bytes.
// Returns nothing on failure.
std::optional<std::string> lenient_base64_decode(std::string_view text);

// Standard Base64 with "=" padding and no line breaks, as a data URL or a request body carries
// it.
std::string base64_encode(std::string_view bytes);

}  // namespace orvanta
