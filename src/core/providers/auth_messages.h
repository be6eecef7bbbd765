#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace orvanta {

inline constexpr const char* INVALID_API_KEY_STATUS = "❌ Invalid API Key";

// A refusal that is not about the key (an organisation not yet verified, a region not served)
// stops the batch like a rejected key, but says what the service said after this prefix.
inline constexpr const char* ACCESS_DENIED_PREFIX = "❌ Access denied: ";
// The service's own words are cut to this many code points ("..." included).
inline constexpr std::size_t ACCESS_DENIED_DETAIL_LENGTH = 300;

// A model the service does not serve: this prefix, the model's id, " — " and the service's
// own words (cut like an access refusal's).
inline constexpr const char* MODEL_UNAVAILABLE_PREFIX = "❌ Model not available: ";

// "❌ Model not available: <model> — <service message>".
std::string model_unavailable_status(std::string_view model, std::string_view service_message);

}  // namespace orvanta
