/*
 * Sends one image request to OpenRouter, through either the chat completions path or the images
 * path, and returns the image bytes. The path is fixed when the service is built, from an explicit
 * endpoint or else from the model id. generate_image turns this thread's reference images into
 * data URLs, builds the matching payload and posts it. It then maps transport failures and error
 * statuses to error kinds, reports the answer's cost and extracts the bytes. An image reference is
 * then decoded from Base64 or downloaded.
 */
#include "core/providers/openrouter_service.h"

#include "core/net/log_excerpt.h"
#include "core/providers/auth_messages.h"
#include "core/providers/exceptions.h"
#include "core/providers/image_output_scope.h"
#include "core/providers/openrouter_errors.h"
#include "core/providers/reference_scope.h"
#include "core/providers/reported_cost.h"
#include "core/text/base64.h"
#include "core/text/json_values.h"
#include "core/text/text_encoding.h"
#include "core/text/unicode.h"

namespace orvanta {

namespace {

using namespace openrouter_service;

constexpr std::string_view CHAT_ENDPOINT = "chat/completions";
constexpr std::string_view IMAGES_ENDPOINT = "images";
constexpr std::string_view DECODE_FAILED = "Failed to decode image data from OpenRouter.";
constexpr std::string_view NO_IMAGE_DATA = "No image data returned from OpenRouter.";
constexpr std::string_view UNEXPECTED_FORMAT = "Unexpected image response format from OpenRouter.";
constexpr std::string_view UNREACHABLE =
    "Could not reach OpenRouter. Please check your network and try again.";

void log_line(const std::string& line) {
    safe_print(line);
}

// "data:", a media type without ";", ";base64,", then at least one character. Case-sensitive;
// line breaks may stand anywhere after "data:". Returns the position of the Base64 part.
std::optional<std::size_t> data_url_payload(std::string_view text) {
    constexpr std::string_view scheme = "data:";
    constexpr std::string_view marker = ";base64,";
    if (!text.starts_with(scheme)) {
        return std::nullopt;
    }
    // The first ';' after the scheme must open ";base64,", so a media type with parameters such as
    // "image/png;charset=x" is rejected. For "data:image/png;base64,iVBO" the ';' is at 14 and the
    // Base64 part starts at 22. "data:;base64,x" fails because its ';' sits at 5, which leaves no
    // media type.
    const std::size_t semicolon = text.find(';', scheme.size());
    if (semicolon == std::string_view::npos || semicolon == scheme.size()) {
        return std::nullopt;
    }
    if (text.substr(semicolon, marker.size()) != marker) {
        return std::nullopt;
    }
    const std::size_t payload = semicolon + marker.size();
    // A data URL with nothing after the marker, such as "data:image/png;base64,", is rejected here
    // instead of decoding to empty bytes.
    if (payload >= text.size()) {
        return std::nullopt;
    }
    return payload;
}

// Base64 text is decoded only through this function, so every rejected text fails with the same
// decode message.
std::string decode_or_fail(std::string_view text) {
    std::optional<std::string> bytes = lenient_base64_decode(text);
    if (!bytes) {
        throw ImageGenerationError(std::string(DECODE_FAILED));
    }
    return std::move(*bytes);
}

// The url of an object holding an object "image_url" with a set "url"; otherwise nullptr.
const Json* image_url_of(const Json& item) {
    if (!item.is_object()) {
        return nullptr;
    }
    const auto image_url = item.find("image_url");
    if (image_url == item.end() || !image_url->is_object()) {
        return nullptr;
    }
    return json_set_member(*image_url, "url");
}

// OpenRouter prices each answer in `usage.cost` (US dollars).
void report_answer_cost(const Json& answer) {
    // Any missing or non-numeric piece means no cost is reported. Nothing here throws, so an odd
    // answer still goes on to image extraction.
    if (!answer.is_object()) {
        return;
    }
    const auto usage = answer.find("usage");
    if (usage == answer.end() || !usage->is_object()) {
        return;
    }
    const auto cost = usage->find("cost");
    if (cost != usage->end() && cost->is_number()) {
        report_cost(cost->get<double>());
    }
}

std::string join_url(const std::string& base, std::string_view path) {
    // This is plain concatenation: no '/' is added or removed, so the base URL and the path must
    // already fit together.
    return base + std::string(path);
}

// {"type": "image_url", "image_url": {"url": ...}}, as both endpoints take a reference.
Json image_url_part(const std::string& url) {
    return Json{{"type", "image_url"}, {"image_url", Json{{"url", url}}}};
}

}  // namespace

ConnectionSettings default_openrouter_connection() {
    // One limit covers every phase, including the answer wait. Unlike the OpenAI connection,
    // nothing here lengthens the wait for a generation answer.
    return ConnectionSettings{
        std::string(BASE_URL),
        std::chrono::duration_cast<std::chrono::milliseconds>(REQUEST_TIME_LIMIT),
        {}};
}

std::string resolve_aspect_ratio(std::string_view aspect_ratio) {
    const std::string_view trimmed = unicode::trim(aspect_ratio);
    // Blanks around the value are dropped. The first matching key returns its value, and anything
    // unmatched gives "1:1".
    for (const auto& [key, value] : ASPECT_RATIO_MAP) {
        if (trimmed == key) {
            return std::string(value);
        }
    }
    return "1:1";
}

bool uses_chat_completions_for_aspect_ratio(std::string_view model) {
    return model_id_uses_chat(model);
}

void log_openrouter_response(const HttpResponse& response, std::string_view endpoint) {
    log_line("[OpenRouter] " + std::string(endpoint) + " HTTP " +
             std::to_string(response.status_code));
    // The status line is logged for every answer. The body is logged only for 400 and above, and
    // only as an excerpt.
    if (response.status_code >= 400) {
        log_line("[OpenRouter] Error response body: " + log_excerpt(response.body));
    }
}

OpenRouterService::OpenRouterService(std::string model, ConnectionSettings connection,
                                     std::optional<ModelEndpoint> endpoint)
    : _model(std::move(model)),
      _connection(std::move(connection)),
      _chat(endpoint ? *endpoint == ModelEndpoint::chat
                     : uses_chat_completions_for_aspect_ratio(_model)) {}

std::string OpenRouterService::generate_image(const std::string& prompt, const std::string& api_key,
                                              const std::string& aspect_ratio) const {
    const std::string resolved = resolve_aspect_ratio(aspect_ratio);
    // Logs the text the caller gave, not the resolved ratio.
    log_line("Selected aspect ratio: " + aspect_ratio);

    const bool chat = _chat;
    // The references' Base64 text stands in the payload as markers until the body is made:
    // it is shared by every request of the pack, never copied into each.
    const ReferenceUrls references = reference_data_urls(current_references());
    const Json payload = chat ? _build_chat_payload(prompt, resolved, references.urls)
                              : _build_images_payload(prompt, resolved, references.urls);
    const std::string url = join_url(_connection.base_url, chat ? CHAT_PATH : IMAGES_PATH);
    const std::string text = dumps_json(payload);
    log_line("Final request payload: " +
             describe_shared_pieces(dumps_json(payload, 2), references.pieces));

    const HttpHeaders headers = {
        {"Authorization", "Bearer " + api_key},
        {"Content-Type", "application/json"},
        {"HTTP-Referer", std::string(APP_HOME_PAGE)},
        {"X-Title", std::string(APP_TITLE)},
    };

    HttpResponse response;
    try {
        const HttpClient client(_connection);
        // The plain JSON post is used only when there are no shared pieces to put back into the
        // body.
        if (references.pieces.empty()) {
            response = client.post_json(url, text, headers);
        } else {
            response = client.post(url, body_with_shared_pieces(text, references.pieces), headers);
        }
    } catch (const AnswerTooLargeError& error) {
        log_line(std::string("[OpenRouter] Request failed: answer too large (") + error.what() +
                 ")");
        throw ImageGenerationError(std::string(openrouter_errors::ANSWER_TOO_LARGE_STATUS));
    } catch (const ConnectionError& error) {
        log_line(std::string("[OpenRouter] Request failed: connection error (") + error.what() +
                 ")");
        throw NetworkError("Internet connection failed. Please check your network and try again.");
    } catch (const TimeoutError& error) {
        log_line(std::string("[OpenRouter] Request failed: timeout (") + error.what() + ")");
        throw NetworkError("Request timed out. Please check your network and try again.");
    } catch (const TransportError& error) {
        log_line(std::string("[OpenRouter] Request failed: ") + error.what());
        throw NetworkError(std::string(UNREACHABLE));
    }

    log_openrouter_response(response, chat ? CHAT_ENDPOINT : IMAGES_ENDPOINT);
    // The model check comes first. Otherwise a 400 about an invalid model id would reach
    // raise_for_openrouter_response, where an error type of invalid_request_error counts as a bad
    // key.
    if (response.status_code >= 400) {
        if (const auto gone = openrouter_model_unavailable(response)) {
            throw ModelUnavailableError(model_unavailable_status(_model, *gone));
        }
        raise_for_openrouter_response(response);
    }

    // Anything below 400 is an answer to read, a 3xx included: redirects are not followed.
    const std::optional<Json> answer = parse_json_body(response.body);
    if (!answer) {
        log_line("[OpenRouter] Invalid JSON response: " + log_excerpt(response.body));
        throw ImageGenerationError("Invalid response from OpenRouter.");
    }
    // Billed once answered, whatever becomes of the image.
    report_answer_cost(*answer);
    // The path that was asked decides how the answer is read, because the two paths answer in
    // different shapes.
    std::string bytes =
        chat ? _extract_chat_image_bytes(*answer) : _extract_images_api_bytes(*answer);
    // Base64 text without a single Base64 character, or an empty download, decodes to nothing:
    // saving that would report an empty file as a generated image.
    if (bytes.empty()) {
        throw ImageGenerationError("Empty image data returned from OpenRouter.");
    }
    return bytes;
}

Json OpenRouterService::_build_chat_payload(const std::string& prompt,
                                            const std::string& aspect_ratio,
                                            const std::vector<std::string>& references) const {
    Json payload = Json::object();
    payload["model"] = _model;
    // Without references the content is the bare prompt string; with them it becomes a list of
    // parts.
    if (references.empty()) {
        payload["messages"] = Json::array({Json{{"role", "user"}, {"content", prompt}}});
    } else {
        // The text first, then one image part per reference.
        Json content = Json::array({Json{{"type", "text"}, {"text", prompt}}});
        for (const std::string& url : references) {
            content.push_back(image_url_part(url));
        }
        payload["messages"] = Json::array({Json{{"role", "user"}, {"content", content}}});
    }
    // Asks for image output only. The ratio and DEFAULT_IMAGE_SIZE travel in image_config, and the
    // thread's image output settings are not added on this path.
    payload["modalities"] = Json::array({"image"});
    payload["image_config"] =
        Json{{"aspect_ratio", aspect_ratio}, {"image_size", std::string(DEFAULT_IMAGE_SIZE)}};
    return payload;
}

Json OpenRouterService::_build_images_payload(const std::string& prompt,
                                              const std::string& aspect_ratio,
                                              const std::vector<std::string>& references) const {
    Json payload = Json::object();
    payload["model"] = _model;
    payload["prompt"] = prompt;
    // On this path the ratio is a top-level field and the thread's image output settings are
    // merged in, unlike the chat payload.
    payload["aspect_ratio"] = aspect_ratio;
    payload["n"] = 1;
    add_image_output(payload, current_image_output());
    if (!references.empty()) {
        Json parts = Json::array();
        for (const std::string& url : references) {
            parts.push_back(image_url_part(url));
        }
        payload["input_references"] = std::move(parts);
    }
    return payload;
}

std::string OpenRouterService::_extract_images_api_bytes(const Json& answer) const {
    if (!answer.is_object()) {
        throw ImageGenerationError(std::string(NO_IMAGE_DATA));
    }
    const auto data = answer.find("data");
    if (data == answer.end() || !data->is_array() || data->empty()) {
        throw ImageGenerationError(std::string(NO_IMAGE_DATA));
    }
    const Json& first = data->front();
    if (!first.is_object()) {
        throw ImageGenerationError(std::string(UNEXPECTED_FORMAT));
    }
    // b64_json is taken before url when both are set. A set b64_json that is not text fails as a
    // decode error and does not fall back to url.
    if (const Json* b64 = json_set_member(first, "b64_json")) {
        if (!b64->is_string()) {
            throw ImageGenerationError(std::string(DECODE_FAILED));
        }
        return decode_or_fail(b64->get_ref<const std::string&>());
    }
    if (const Json* url = json_set_member(first, "url")) {
        return _download_image(json_text_form(*url));
    }
    throw ImageGenerationError("Empty image data returned from OpenRouter.");
}

std::string OpenRouterService::_extract_chat_image_bytes(const Json& answer) const {
    if (!answer.is_object()) {
        throw ImageGenerationError(std::string(NO_IMAGE_DATA));
    }
    const auto choices = answer.find("choices");
    if (choices == answer.end() || !choices->is_array() || choices->empty()) {
        throw ImageGenerationError(std::string(NO_IMAGE_DATA));
    }
    // Only the first choice is read; later choices are never looked at, even when the first holds
    // no image.
    const Json& choice = choices->front();
    const Json* message = nullptr;
    if (choice.is_object()) {
        if (const auto found = choice.find("message");
            found != choice.end() && found->is_object()) {
            message = &*found;
        }
    }
    if (message == nullptr) {
        throw ImageGenerationError(std::string(UNEXPECTED_FORMAT));
    }

    // The first usable reference decides, even when it then fails to decode.
    if (const auto images = message->find("images");
        images != message->end() && images->is_array()) {
        for (const Json& item : *images) {
            if (const Json* url = image_url_of(item)) {
                return _decode_image_reference(json_text_form(*url));
            }
        }
    }
    if (const auto content = message->find("content");
        content != message->end() && content->is_array()) {
        for (const Json& part : *content) {
            if (!part.is_object()) {
                continue;
            }
            const auto type = part.find("type");
            // Only parts whose type is exactly "image_url" are considered; text parts and any
            // other kind are passed over.
            if (type == part.end() || !type->is_string() ||
                type->get<std::string>() != "image_url") {
                continue;
            }
            if (const Json* url = image_url_of(part)) {
                return _decode_image_reference(json_text_form(*url));
            }
        }
    }
    throw ImageGenerationError("OpenRouter response missing image content.");
}

std::string OpenRouterService::_decode_image_reference(const std::string& reference) const {
    const std::string_view trimmed = unicode::trim(reference);
    if (const auto payload = data_url_payload(trimmed)) {
        return decode_or_fail(trimmed.substr(*payload));
    }
    if (reference.starts_with("http://") || reference.starts_with("https://")) {
        return _download_image(reference);
    }
    return decode_or_fail(reference);
}

std::string OpenRouterService::_download_image(const std::string& url) const {
    HttpResponse response;
    // Runs under the service's own connection settings, with the same per-phase limit as the
    // request itself.
    try {
        const HttpClient client(_connection);
        response = client.get(url);
    } catch (const AnswerTooLargeError& error) {
        log_line(std::string("[OpenRouter] Image download failed: ") + error.what());
        throw ImageGenerationError(std::string(openrouter_errors::ANSWER_TOO_LARGE_STATUS));
    } catch (const TransportError& error) {
        log_line(std::string("[OpenRouter] Image download failed: ") + error.what());
        throw NetworkError(std::string(UNREACHABLE));
    }
    log_line("[OpenRouter] Image download HTTP " + std::to_string(response.status_code));
    // Any status from 400 up fails with its number in the message, for example "Failed to download
    // generated image (HTTP 403)."
    if (response.status_code >= 400) {
        log_line("[OpenRouter] Image download error body: " + log_excerpt(response.body));
        throw ImageGenerationError("Failed to download generated image (HTTP " +
                                   std::to_string(response.status_code) + ").");
    }
    // A 3xx answer's own body is the image: redirects are not followed.
    return std::move(response.body);
}

}  // namespace orvanta
