#pragma once

// Turns an OpenRouter error answer (status 400 and above) into one error kind with its user
// message.

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "core/net/http_client.h"
#include "core/text/json_text.h"
#include "core/text/json_values.h"

namespace orvanta {

namespace openrouter_errors {

inline constexpr std::string_view RATE_LIMIT_STATUS =
    "Rate limit exceeded. Please wait and try again.";
inline constexpr std::string_view SERVER_UNAVAILABLE_STATUS =
    "Server unavailable. Please try again later.";
inline constexpr std::string_view ANSWER_TOO_LARGE_STATUS = "The service's answer is too large.";

inline constexpr std::array<long, 1> AUTH_STATUS_CODES = {401};
inline constexpr std::array<std::string_view, 3> AUTH_ERROR_TYPES = {
    "authentication", "invalid_api_key", "invalid_request_error"};
// Compared without regard to letter case; the number 401 counts as well.
inline constexpr std::array<std::string_view, 4> AUTH_ERROR_CODES = {
    "401", "invalid_api_key", "authentication_error", "invalid_authentication"};
inline constexpr std::array<std::string_view, 18> AUTH_MESSAGE_PHRASES = {
    "invalid api key",       "invalid token",          "invalid authentication",
    "authentication failed", "authentication error",   "unauthorized",
    "unauthenticated",       "invalid credentials",    "incorrect api key",
    "missing api key",       "missing authentication", "missing auth",
    "invalid bearer",        "no auth credentials",    "user not authenticated",
    "api key not valid",     "provided api key",       "missing authentication header"};

}  // namespace openrouter_errors

struct OpenRouterErrorDetails {
    std::string message;
    // Lower-cased; may be empty.
    std::string error_type;
    // The body's code when there is one (any JSON type), otherwise the status as a number.
    Json error_code;
};

OpenRouterErrorDetails parse_openrouter_error(const HttpResponse& response);

bool is_openrouter_auth_error(long status_code, const std::string& message,
                              const std::string& error_type = {},
                              const std::optional<Json>& error_code = std::nullopt);

// For a response with status 400 or above: always throws InvalidApiKeyError or
// ImageGenerationError.
// The service's words when an answer says the model is not a valid id (400) or has no endpoint
// that can serve the request (404 "No endpoints found"); nothing otherwise.
std::optional<std::string> openrouter_model_unavailable(const HttpResponse& response);

[[noreturn]] void raise_for_openrouter_response(const HttpResponse& response);

}  // namespace orvanta
