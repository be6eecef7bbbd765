#pragma once

// An answer body as it goes into a log line: readable text of bounded length, however much the
// peer sent.

#include <cstddef>
#include <string>
#include <string_view>

namespace orvanta {

inline constexpr std::size_t LOG_EXCERPT_BYTES = 2048;

// The body as UTF-8 text (invalid bytes replaced); when that is longer than `limit` bytes, its
// first code points that fit in `limit` bytes followed by "… (N bytes in all)", N being the
// body's own size.
std::string log_excerpt(std::string_view body, std::size_t limit = LOG_EXCERPT_BYTES);

}  // namespace orvanta
