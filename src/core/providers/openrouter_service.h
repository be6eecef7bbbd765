#pragma once

// One prompt in, the bytes of one image out, through the OpenRouter API. Every failure leaves
// as one error kind carrying its user message.

#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/catalogue/model_endpoint.h"
#include "core/net/http_client.h"
#include "core/text/json_text.h"

namespace orvanta {

namespace openrouter_service {

inline constexpr std::string_view BASE_URL = "https://openrouter.ai";
inline constexpr std::string_view IMAGES_PATH = "/api/v1/images";
inline constexpr std::string_view CHAT_PATH = "/api/v1/chat/completions";
inline constexpr std::string_view OPENROUTER_IMAGES_URL = "https://openrouter.ai/api/v1/images";
inline constexpr std::string_view OPENROUTER_CHAT_URL =
    "https://openrouter.ai/api/v1/chat/completions";
// Sent for a display name the catalogue does not know.
inline constexpr std::string_view DEFAULT_MODEL = "google/gemini-3-pro-image-preview";
inline constexpr std::string_view DEFAULT_IMAGE_SIZE = "1K";
inline constexpr std::string_view FLUX_MODEL_PREFIX = CHAT_MODEL_ID_PREFIX;
inline constexpr std::array<std::pair<std::string_view, std::string_view>, 3> ASPECT_RATIO_MAP = {
    {{"9:16", "9:16"}, {"16:9", "16:9"}, {"1:1", "1:1"}}};
inline constexpr std::chrono::seconds REQUEST_TIME_LIMIT{180};
// Sent as HTTP-Referer and X-Title: who is calling.
inline constexpr std::string_view APP_HOME_PAGE = "https://orvanta.example";
inline constexpr std::string_view APP_TITLE = "Orvanta";

}  // namespace openrouter_service

// The real service with its 180-second limit per phase.
ConnectionSettings default_openrouter_connection();

// Trimmed and looked up; anything unknown gives "1:1".
std::string resolve_aspect_ratio(std::string_view aspect_ratio);

// Models of the FLUX family only offer the aspect ratio through the chat endpoint.
bool uses_chat_completions_for_aspect_ratio(std::string_view model);

// "[OpenRouter] {endpoint} HTTP {status}", and for an error status the body, cut to about 2 KiB.
void log_openrouter_response(const HttpResponse& response, std::string_view endpoint);

class OpenRouterService {
  public:
    // Without an endpoint the model's identifier decides
    // (uses_chat_completions_for_aspect_ratio).
    explicit OpenRouterService(std::string model = std::string(openrouter_service::DEFAULT_MODEL),
                               ConnectionSettings connection = default_openrouter_connection(),
                               std::optional<ModelEndpoint> endpoint = std::nullopt);

    // The image bytes as the service delivered them; throws InvalidApiKeyError, NetworkError or
    // ImageGenerationError (RequestRefusedError when the key cannot be sent as a header).
    std::string generate_image(const std::string& prompt, const std::string& api_key,
                               const std::string& aspect_ratio) const;

  private:
    // `references`: one data URL (or its stand-in) per reference image.
    Json _build_chat_payload(const std::string& prompt, const std::string& aspect_ratio,
                             const std::vector<std::string>& references = {}) const;
    Json _build_images_payload(const std::string& prompt, const std::string& aspect_ratio,
                               const std::vector<std::string>& references = {}) const;
    std::string _extract_images_api_bytes(const Json& answer) const;
    std::string _extract_chat_image_bytes(const Json& answer) const;
    std::string _decode_image_reference(const std::string& reference) const;
    std::string _download_image(const std::string& url) const;

    std::string _model;
    ConnectionSettings _connection;
    bool _chat = false;
};

}  // namespace orvanta
