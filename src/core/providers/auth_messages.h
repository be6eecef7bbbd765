#pragma once

#include <cstddef>

namespace orvanta {

inline constexpr const char* INVALID_API_KEY_STATUS = "❌ Invalid API Key";

// A refusal that is not about the key (an organisation not yet verified, a region not served)
// stops the batch like a rejected key, but says what the service said after this prefix.
inline constexpr const char* ACCESS_DENIED_PREFIX = "❌ Access denied: ";
// The service's own words are cut to this many code points ("..." included).
inline constexpr std::size_t ACCESS_DENIED_DETAIL_LENGTH = 300;

}  // namespace orvanta
