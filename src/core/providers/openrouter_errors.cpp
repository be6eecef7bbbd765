/*
 * Reads an OpenRouter error answer and decides which error kind it becomes. parse_openrouter_error
 * pulls the message, type and code out of the body, with defaults that need no body at all.
 * is_openrouter_auth_error and openrouter_model_unavailable classify those details.
 * raise_for_openrouter_response throws the result, testing for a bad key before any status rule.
 */
#include "core/providers/openrouter_errors.h"

#include <algorithm>
#include <cmath>

#include "core/net/retry_after.h"
#include "core/providers/auth_messages.h"
#include "core/providers/exceptions.h"
#include "core/text/json_values.h"
#include "core/text/unicode.h"

namespace orvanta {

namespace {

constexpr std::string_view REQUEST_FAILED_PREFIX = "OpenRouter request failed";

// A numeric code counts only when it is 401. A text code is lower-cased first, so
// "Invalid_API_Key" matches "invalid_api_key". Objects, arrays, booleans and null never count.
bool code_names_auth(const Json& code) {
    if (code.is_number()) {
        return code.get<double>() == 401.0;
    }
    if (!code.is_string()) {
        return false;
    }
    const std::string lowered = unicode::to_lower(code.get<std::string>());
    return std::find(openrouter_errors::AUTH_ERROR_CODES.begin(),
                     openrouter_errors::AUTH_ERROR_CODES.end(),
                     lowered) != openrouter_errors::AUTH_ERROR_CODES.end();
}

}  // namespace

OpenRouterErrorDetails parse_openrouter_error(const HttpResponse& response) {
    // These defaults hold when the body says nothing usable. For status 502 the message is
    // "OpenRouter request failed (502).", the type is empty and the code is the number 502.
    OpenRouterErrorDetails details{
        std::string(REQUEST_FAILED_PREFIX) + " (" + std::to_string(response.status_code) + ").",
        {},
        Json(response.status_code)};

    const std::optional<Json> body = parse_json_body(response.body);
    if (!body || !body->is_object()) {
        return details;
    }
    if (const auto error = body->find("error"); error != body->end()) {
        if (error->is_object()) {
            if (const auto message = error->find("message");
                message != error->end() && json_is_set(*message)) {
                details.message = json_text_form(*message);
            }
            if (const auto type = error->find("type"); type != error->end() && json_is_set(*type)) {
                details.error_type = unicode::to_lower(json_text_form(*type));
            }
            if (const auto code = error->find("code"); code != error->end() && !code->is_null()) {
                details.error_code = *code;
            }
        } else if (error->is_string() && json_is_set(*error)) {
            // An empty text would make a failure without a word of why.
            details.message = error->get<std::string>();
        }
    }
    // A top-level message is read last, so it replaces any message taken from "error":
    // {"error":{"message":"a"},"message":"b"} gives "b".
    if (const auto message = body->find("message");
        message != body->end() && json_is_set(*message)) {
        details.message = json_text_form(*message);
    }
    return details;
}

bool is_openrouter_auth_error(long status_code, const std::string& message,
                              const std::string& error_type,
                              const std::optional<Json>& error_code) {
    using namespace openrouter_errors;
    // The first test that matches decides. A status of 401 is enough on its own, whatever the body
    // says.
    if (std::find(AUTH_STATUS_CODES.begin(), AUTH_STATUS_CODES.end(), status_code) !=
        AUTH_STATUS_CODES.end()) {
        return true;
    }
    const std::string type = unicode::to_lower(error_type);
    if (std::find(AUTH_ERROR_TYPES.begin(), AUTH_ERROR_TYPES.end(), type) !=
        AUTH_ERROR_TYPES.end()) {
        return true;
    }
    if (error_code && code_names_auth(*error_code)) {
        return true;
    }
    // This is a substring search on the lower-cased message, so "Error: User not authenticated."
    // contains "user not authenticated" and counts.
    const std::string lowered = unicode::to_lower(message);
    return std::any_of(
        AUTH_MESSAGE_PHRASES.begin(), AUTH_MESSAGE_PHRASES.end(),
        [&lowered](std::string_view phrase) { return lowered.find(phrase) != std::string::npos; });
}

std::optional<std::string> openrouter_model_unavailable(const HttpResponse& response) {
    if (response.status_code != 400 && response.status_code != 404) {
        return std::nullopt;
    }
    const OpenRouterErrorDetails details = parse_openrouter_error(response);
    const std::string lowered = unicode::to_lower(details.message);
    // Each phrase counts only with its own status, so "No endpoints found" in a 400 answer gives
    // nothing.
    const bool invalid_id =
        response.status_code == 400 && lowered.find("is not a valid model id") != std::string::npos;
    const bool no_endpoint =
        response.status_code == 404 && lowered.find("no endpoints found") != std::string::npos;
    if (!invalid_id && !no_endpoint) {
        return std::nullopt;
    }
    return details.message;
}

void raise_for_openrouter_response(const HttpResponse& response) {
    const OpenRouterErrorDetails details = parse_openrouter_error(response);
    // This is checked first, so a 401 answer, or a 429 or 5xx whose body names a key problem,
    // becomes InvalidApiKeyError instead of a rate-limit or server error.
    if (is_openrouter_auth_error(response.status_code, details.message, details.error_type,
                                 details.error_code)) {
        throw InvalidApiKeyError(INVALID_API_KEY_STATUS);
    }
    if (response.status_code == 429) {
        throw RateLimitedError(std::string(openrouter_errors::RATE_LIMIT_STATUS),
                               retry_after_of(response));
    }
    if (response.status_code >= 500) {
        throw ImageGenerationError(std::string(openrouter_errors::SERVER_UNAVAILABLE_STATUS));
    }
    // The message still carries the default text only when the body gave none, and then "Unknown
    // error. " is put in front. A bare 418 gives "Unknown error. OpenRouter request failed (418)."
    if (details.message.starts_with(REQUEST_FAILED_PREFIX)) {
        throw ImageGenerationError("Unknown error. " + details.message);
    }
    throw ImageGenerationError(details.message);
}

}  // namespace orvanta
