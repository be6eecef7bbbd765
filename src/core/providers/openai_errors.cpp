/*
 * Turns OpenAI HTTP answers and transport failures into the program's error kinds and user-facing
 * messages. raise_for_openai_response is the entry point: a non-2xx answer gets its text from
 * parse_openai_error, then is thrown as InvalidApiKeyError when is_openai_auth_error holds, as
 * RateLimitedError on 429 with the parsed pause, else as ImageGenerationError.
 * _extract_error_payload reduces any body to one JSON object so every check reads "message",
 * "code" and "type" alike. openai_model_unavailable checks 400 and 404 answers separately;
 * map_openai_network_error covers failures that brought no answer.
 */
#include "core/providers/openai_errors.h"

#include <algorithm>

#include "core/net/retry_after.h"
#include "core/providers/auth_messages.h"
#include "core/providers/exceptions.h"
#include "core/text/json_values.h"
#include "core/text/unicode.h"

namespace orvanta {

namespace {

// Only 200 to 299 counts; any other status, a 3xx included, is treated as an error.
bool is_success(long status) {
    return status >= 200 && status <= 299;
}

// Lower-cased text form of a payload member; absent or null gives "".
std::string lowered_member(const Json& payload, const char* name) {
    const auto found = payload.find(name);
    if (found == payload.end()) {
        return {};
    }
    return unicode::to_lower(json_text_form(*found));
}

template <typename List, typename Value>
bool contains(const List& list, const Value& value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

bool is_ascii_letter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// "auth" standing alone ("auth header missing"), not inside "author" or "OAuth".
bool has_word_auth(std::string_view lowered) {
    constexpr std::string_view word = "auth";
    // The search resumes one past each match, so later matches are still tried: in "oauth auth"
    // the first, at 1, follows a letter and fails, the second, at 6, succeeds.
    for (std::size_t at = lowered.find(word); at != std::string_view::npos;
         at = lowered.find(word, at + 1)) {
        const std::size_t after = at + word.size();
        // Only ASCII letters count as joined to the word, so "auth2" or "auth_token" still match.
        if ((at == 0 || !is_ascii_letter(lowered[at - 1])) &&
            (after == lowered.size() || !is_ascii_letter(lowered[after]))) {
            return true;
        }
    }
    return false;
}

// Whether a refusal's own words (or its code) are about the key or signing in.
bool is_about_the_key(const std::string& lowered_message, const std::string& lowered_code) {
    using namespace openai_errors;
    // The code is tried first, then the fixed words, then each phrase of AUTH_PHRASES; all are
    // compared lower-cased.
    if (contains(AUTH_ERROR_CODES, lowered_code)) {
        return true;
    }
    if (lowered_message.find("api key") != std::string::npos ||
        lowered_message.find("authentication") != std::string::npos ||
        has_word_auth(lowered_message)) {
        return true;
    }
    return std::any_of(AUTH_PHRASES.begin(), AUTH_PHRASES.end(), [&](std::string_view p) {
        return lowered_message.find(p) != std::string::npos;
    });
}

// A 403 is handled as a rejected key whatever it says, but when the service names another
// reason (an organisation not verified, a country not served) the user is told that reason:
// "Invalid API Key" would send them to replace a key that works.
std::string auth_error_message(const HttpResponse& response) {
    // Only a 403 can name another reason; every other status reaching here gets the fixed
    // invalid-key status.
    if (response.status_code != 403) {
        return INVALID_API_KEY_STATUS;
    }
    const Json payload = _extract_error_payload(response);
    const auto found = payload.find("message");
    if (found == payload.end()) {
        return INVALID_API_KEY_STATUS;
    }
    const std::string message(unicode::trim(json_text_form(*found)));
    // An empty message, or one that speaks of the key or signing in, keeps the plain invalid-key
    // status.
    if (message.empty() ||
        is_about_the_key(unicode::to_lower(message), lowered_member(payload, "code"))) {
        return INVALID_API_KEY_STATUS;
    }
    // Cut as the model-unavailable status is: beyond 300 code points, the first 297 plus "...".
    if (unicode::code_point_length(message) <= ACCESS_DENIED_DETAIL_LENGTH) {
        return ACCESS_DENIED_PREFIX + message;
    }
    return ACCESS_DENIED_PREFIX +
           std::string(unicode::take_code_points(message, ACCESS_DENIED_DETAIL_LENGTH - 3)) + "...";
}

}  // namespace

Json _extract_error_payload(const HttpResponse& response) {
    // Invalid UTF-8, a syntax error and a non-object body such as an array all give an empty
    // object, so callers see only absent members.
    if (!unicode::is_valid_utf8(response.body)) {
        return Json::object();
    }
    Json body;
    try {
        body = loads_json(response.body);
    } catch (const JsonSyntaxError&) {
        return Json::object();
    }
    if (!body.is_object()) {
        return Json::object();
    }
    // {"error":{...}} gives the inner object; when "error" is absent or not an object, the outer
    // body is returned, so a top-level "message" is still read.
    if (const auto error = body.find("error"); error != body.end() && error->is_object()) {
        return *error;
    }
    return body;
}

std::optional<std::string> openai_model_unavailable(const HttpResponse& response) {
    if (response.status_code != 400 && response.status_code != 404) {
        return std::nullopt;
    }
    const Json payload = _extract_error_payload(response);
    const auto found = payload.find("message");
    const std::string message =
        found != payload.end() ? std::string(unicode::trim(json_text_form(*found))) : "";
    const std::string lowered = unicode::to_lower(message);
    // Either the code names model_not_found, or the message mentions "model" together with one of
    // MODEL_GONE_PHRASES.
    const bool named = lowered_member(payload, "code") == "model_not_found";
    const bool said =
        lowered.find("model") != std::string::npos &&
        std::any_of(openai_errors::MODEL_GONE_PHRASES.begin(),
                    openai_errors::MODEL_GONE_PHRASES.end(), [&lowered](std::string_view phrase) {
                        return lowered.find(phrase) != std::string::npos;
                    });
    if (!named && !said) {
        return std::nullopt;
    }
    // The service's own trimmed words, with fixed text when the body gave none.
    return message.empty() ? "The model does not exist or you do not have access to it." : message;
}

bool is_openai_auth_error(const HttpResponse& response) {
    using namespace openai_errors;
    // A status in AUTH_STATUS_CODES decides alone; otherwise the body must say so.
    if (contains(AUTH_STATUS_CODES, response.status_code)) {
        return true;
    }
    const Json payload = _extract_error_payload(response);
    const std::string type = lowered_member(payload, "type");
    const std::string code = lowered_member(payload, "code");
    const std::string message = lowered_member(payload, "message");
    // A matching type is not enough on its own: the message must also mention the key or
    // authentication. Unlike is_about_the_key, no standalone "auth" is looked for here.
    if (contains(AUTH_ERROR_TYPES, type) && (message.find("api key") != std::string::npos ||
                                             message.find("authentication") != std::string::npos)) {
        return true;
    }
    if (contains(AUTH_ERROR_CODES, code)) {
        return true;
    }
    return std::any_of(AUTH_PHRASES.begin(), AUTH_PHRASES.end(), [&message](std::string_view p) {
        return message.find(p) != std::string::npos;
    });
}

std::string parse_openai_error(const HttpResponse& response) {
    // Tried first, so a 429 or 5xx whose body speaks of the key is reported as a key problem; the
    // fixed rate-limit and server texts then come before the service's own words.
    if (is_openai_auth_error(response)) {
        return auth_error_message(response);
    }
    if (response.status_code == 429) {
        return std::string(openai_errors::RATE_LIMIT_STATUS);
    }
    if (response.status_code >= 500) {
        return std::string(openai_errors::SERVER_UNAVAILABLE_STATUS);
    }
    const Json payload = _extract_error_payload(response);
    if (const auto message = payload.find("message"); message != payload.end()) {
        const std::string text(unicode::trim(json_text_form(*message)));
        if (!text.empty()) {
            return text;
        }
    }
    // For example "OpenAI request failed (418)." when the body gave no usable message.
    return "OpenAI request failed (" + std::to_string(response.status_code) + ").";
}

void raise_for_openai_response(const HttpResponse& response) {
    if (is_success(response.status_code)) {
        return;
    }
    std::string message = parse_openai_error(response);
    // The same test as in parse_openai_error picks the kind; the body is parsed again for it.
    if (is_openai_auth_error(response)) {
        throw InvalidApiKeyError(message);
    }
    if (response.status_code == 429) {
        throw RateLimitedError(message, retry_after_of(response));
    }
    throw ImageGenerationError(message);
}

std::exception_ptr map_openai_network_error(const TransportError& error) {
    // Timeouts and oversized answers fail one image as ImageGenerationError; any other transport
    // failure becomes NetworkError. Returned as an exception_ptr, so the caller decides when to
    // rethrow it.
    if (dynamic_cast<const TimeoutError*>(&error) != nullptr) {
        return std::make_exception_ptr(
            ImageGenerationError(std::string(openai_errors::TIMEOUT_STATUS)));
    }
    if (dynamic_cast<const AnswerTooLargeError*>(&error) != nullptr) {
        return std::make_exception_ptr(
            ImageGenerationError(std::string(openai_errors::ANSWER_TOO_LARGE_STATUS)));
    }
    return std::make_exception_ptr(NetworkError(std::string(openai_errors::NETWORK_STATUS)));
}

}  // namespace orvanta
