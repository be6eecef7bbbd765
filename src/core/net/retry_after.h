#pragma once

// Reads the pause a service asks for in a Retry-After header: a number of seconds, or an HTTP
// date (IMF-fixdate, "Sun, 06 Nov 1994 08:49:37 GMT") counted from `now`.

#include <chrono>
#include <optional>
#include <string_view>

#include "core/net/http_client.h"

namespace orvanta {

// Anything longer reads as this: a pause that long is no pause a batch waits out, and the cap
// keeps the value far from overflowing wherever it is added to a clock.
inline constexpr std::chrono::seconds RETRY_AFTER_CEILING = std::chrono::hours(24);

// Blanks around the value are ignored. A date in the past gives 0; text that is neither form
// (a sign, a fraction, another date format) gives nothing.
std::optional<std::chrono::seconds> parse_retry_after(std::string_view value,
                                                      std::chrono::system_clock::time_point now);

// The pause an answer asks for, counted from the present moment.
std::optional<std::chrono::seconds> retry_after_of(const HttpResponse& response);

}  // namespace orvanta
