/*
 * Holds the status text shown when the service rejects the API key.
 */
#pragma once

namespace orvanta {

inline constexpr const char* INVALID_API_KEY_STATUS = "❌ Invalid API Key";

}  // namespace orvanta
