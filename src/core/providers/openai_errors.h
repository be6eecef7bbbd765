#pragma once

// Turns an unsuccessful OpenAI Images answer, and every transport failure, into one error kind
// with its user message.

#include <array>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "core/net/http_client.h"
#include "core/text/json_text.h"

namespace orvanta {

namespace openai_errors {

inline constexpr std::string_view RATE_LIMIT_STATUS =
    "Rate limit exceeded. Please wait and try again.";
inline constexpr std::string_view SERVER_UNAVAILABLE_STATUS =
    "Server unavailable. Please try again later.";
inline constexpr std::string_view TIMEOUT_STATUS = "Request timed out. Please try again.";
inline constexpr std::string_view NETWORK_STATUS = "Network error. Please check your connection.";
inline constexpr std::string_view ANSWER_TOO_LARGE_STATUS = "The service's answer is too large.";

inline constexpr std::array<long, 2> AUTH_STATUS_CODES = {401, 403};
inline constexpr std::array<std::string_view, 2> AUTH_ERROR_TYPES = {"invalid_request_error",
                                                                     "authentication_error"};
inline constexpr std::array<std::string_view, 3> AUTH_ERROR_CODES = {
    "invalid_api_key", "authentication_error", "invalid_api_key_error"};
inline constexpr std::array<std::string_view, 5> AUTH_PHRASES = {
    "invalid api key", "incorrect api key", "invalid authentication", "missing bearer",
    "unauthorized"};

// What OpenAI says of a model it no longer serves, or never did.
inline constexpr std::array<std::string_view, 5> MODEL_GONE_PHRASES = {
    "does not exist", "has been deprecated", "shut down", "has been retired",
    "is not a valid model"};
}  // namespace openai_errors

// The body's "error" object, else the body itself when it is an object, else {}.
Json _extract_error_payload(const HttpResponse& response);

bool is_openai_auth_error(const HttpResponse& response);

// The user message for an unsuccessful answer.
std::string parse_openai_error(const HttpResponse& response);

// The service's words when an answer says the model does not exist, was shut down or cannot be
// used (400 or 404 with code model_not_found, or a message saying so); nothing otherwise.
std::optional<std::string> openai_model_unavailable(const HttpResponse& response);

// Returns for status 200 to 299; throws InvalidApiKeyError or ImageGenerationError otherwise.
void raise_for_openai_response(const HttpResponse& response);

// The error kind that replaces a transport failure: ImageGenerationError for a time-out or an
// answer past the size cap, NetworkError for anything else.
std::exception_ptr map_openai_network_error(const TransportError& error);

}  // namespace orvanta
