/*
 * Sends one image request to the OpenAI Images API and returns the image bytes. generate_image
 * builds a JSON payload from the model, the prompt, the size from resolve_size and this thread's
 * image output settings. Without reference images it posts that JSON to the generations path; with
 * them it sends the same fields as a multipart form, plus the images, to the edits path. Each
 * exchange runs through exchange_or_map, and the answer is then checked for an unavailable model,
 * a failing status and image content, which _extract_image_bytes takes from inline Base64 or from
 * a downloaded URL.
 */
#include "core/providers/openai_service.h"

#include <algorithm>

#include "core/net/multipart_form.h"
#include "core/providers/auth_messages.h"
#include "core/providers/exceptions.h"
#include "core/providers/image_output_scope.h"
#include "core/providers/openai_errors.h"
#include "core/providers/reference_scope.h"
#include "core/text/base64.h"
#include "core/text/json_values.h"
#include "core/text/text_encoding.h"
#include "core/text/unicode.h"

namespace orvanta {

namespace {

using namespace openai_service;

constexpr std::string_view FALLBACK_SIZE = "1024x1024";

// Runs one exchange; a transport failure leaves as the error kind that replaces it.
template <typename Exchange>
HttpResponse exchange_or_map(Exchange&& exchange) {
    try {
        return exchange();
    } catch (const TransportError& error) {
        // Only TransportError is replaced, and any other exception from the exchange passes
        // through unchanged. map_openai_network_error hands back an exception_ptr, so it is
        // rethrown here instead of being thrown as a value.
        std::rethrow_exception(map_openai_network_error(error));
    }
}

}  // namespace

ConnectionSettings default_openai_connection() {
    ConnectionSettings settings{
        std::string(BASE_URL),
        std::chrono::duration_cast<std::chrono::milliseconds>(REQUEST_TIME_LIMIT),
        {}};
    // Only the wait for a generation answer is lengthened here; _extract_image_bytes clears this
    // field again, so downloads run under the per-phase limit alone.
    settings.answer_time_limit =
        std::chrono::duration_cast<std::chrono::milliseconds>(GENERATION_ANSWER_TIME_LIMIT);
    return settings;
}

std::string resolve_size(std::string_view aspect_ratio) {
    const std::string_view trimmed = unicode::trim(aspect_ratio);
    std::string_view size = FALLBACK_SIZE;
    // The loop has no break, so it visits every entry, and a matching key sets the size. Example:
    // " 16:9 " trims to "16:9" and gives "1536x1024"; "4:3" matches nothing and keeps "1024x1024".
    for (const auto& [key, value] : SIZE_MAP) {
        if (trimmed == key) {
            size = value;
        }
    }
    // A mapped value outside SUPPORTED_SIZES is also replaced by the fallback, so the request only
    // ever names a listed size.
    if (std::find(SUPPORTED_SIZES.begin(), SUPPORTED_SIZES.end(), size) == SUPPORTED_SIZES.end()) {
        size = FALLBACK_SIZE;
    }
    return std::string(size);
}

OpenAIService::OpenAIService(std::string model, ConnectionSettings connection)
    : _model(std::move(model)), _connection(std::move(connection)) {}

std::string OpenAIService::generate_image(const std::string& prompt, const std::string& api_key,
                                          const std::string& aspect_ratio) const {
    Json payload = Json::object();
    payload["model"] = _model;
    payload["prompt"] = prompt;
    payload["size"] = resolve_size(aspect_ratio);
    payload["n"] = 1;
    // Reads the output settings in this thread's scope. Both request shapes below carry whatever
    // fields this adds, because the form is built from this same payload.
    add_image_output(payload, current_image_output());
    const std::vector<ReferenceImage>& references = current_references();

    HttpResponse response;
    if (references.empty()) {
        safe_print("[OpenAI] Request payload: " + dumps_json(payload, 2));
        const HttpHeaders headers = {
            {"Authorization", "Bearer " + api_key},
            {"Content-Type", "application/json"},
        };
        const std::string url = _connection.base_url + std::string(IMAGES_PATH);
        response = exchange_or_map(
            [&] { return HttpClient(_connection).post_json(url, dumps_json(payload), headers); });
    } else {
        // The same fields as a generation, each a form field, and one image[] part per
        // reference.
        MultipartForm form;
        // Strings go in as their raw text and everything else as its JSON text, so n becomes the
        // field "1".
        for (const auto& [name, value] : payload.items()) {
            form.add_field(name, value.is_string() ? value.get<std::string>() : value.dump());
        }
        // This copy is only for the log. Each image appears as its file name, media type and byte
        // count, never as its bytes; a 2048-byte PNG logs as its name followed by "(image/png,
        // 2048 bytes)".
        Json logged = payload;
        logged["image[]"] = Json::array();
        for (std::size_t i = 0; i < references.size(); ++i) {
            const std::string name = reference_file_name(i, references[i].extension);
            form.add_file("image[]", name, references[i].media_type, references[i].bytes);
            logged["image[]"].push_back(name + " (" + references[i].media_type + ", " +
                                        std::to_string(references[i].bytes->size()) + " bytes)");
        }
        safe_print("[OpenAI] Request form: " + dumps_json(logged, 2));
        const HttpHeaders headers = {
            {"Authorization", "Bearer " + api_key},
            {"Content-Type", form.content_type()},
        };
        const RequestBody body = form.finish();
        const std::string url = _connection.base_url + std::string(EDITS_PATH);
        response =
            exchange_or_map([&] { return HttpClient(_connection).post(url, body, headers); });
    }

    // This is checked before raise_for_openai_response, so a retired or unknown model gives
    // ModelUnavailableError with the service's words instead of the generic error for its status.
    if (const auto gone = openai_model_unavailable(response)) {
        throw ModelUnavailableError(model_unavailable_status(_model, *gone));
    }
    raise_for_openai_response(response);

    const std::optional<Json> answer = parse_json_body(response.body);
    if (!answer) {
        throw ImageGenerationError("Invalid response from OpenAI.");
    }
    std::string bytes = _extract_image_bytes(*answer);
    // An empty decode or download must not be saved as if it were an image.
    if (bytes.empty()) {
        throw ImageGenerationError("OpenAI returned no image data.");
    }
    return bytes;
}

std::string OpenAIService::_extract_image_bytes(const Json& answer) const {
    if (!answer.is_object()) {
        throw ImageGenerationError("OpenAI returned no image data.");
    }
    const auto data = answer.find("data");
    if (data == answer.end() || !data->is_array() || data->empty()) {
        throw ImageGenerationError("OpenAI returned no image data.");
    }
    const Json& first = data->front();
    if (!first.is_object()) {
        throw ImageGenerationError("Unexpected OpenAI image payload.");
    }
    // b64_json wins when both it and url are set. A b64_json that is not a string, or that the
    // lenient decoder rejects, fails with the decode message and does not fall back to url.
    if (const Json* b64 = json_set_member(first, "b64_json")) {
        std::optional<std::string> bytes;
        if (b64->is_string()) {
            bytes = lenient_base64_decode(b64->get_ref<const std::string&>());
        }
        if (!bytes) {
            throw ImageGenerationError("Failed to decode image data.");
        }
        return std::move(*bytes);
    }
    if (const Json* url = json_set_member(first, "url")) {
        const std::string address = json_text_form(*url);
        // The image already exists: its download gets no longer wait than any other phase.
        ConnectionSettings download_settings = _connection;
        download_settings.answer_time_limit.reset();
        HttpResponse download =
            exchange_or_map([&] { return HttpClient(download_settings).get(address); });
        // Redirects are not followed, so a 3xx is a failed download here.
        if (download.status_code < 200 || download.status_code > 299) {
            throw ImageGenerationError("Failed to download generated image.");
        }
        return std::move(download.body);
    }
    throw ImageGenerationError("OpenAI response missing image content.");
}

}  // namespace orvanta
