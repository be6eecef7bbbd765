#pragma once

// One prompt in, the bytes of one image out, through the OpenAI Images API. Every failure leaves
// as one error kind carrying its user message.

#include <array>
#include <chrono>
#include <string>
#include <string_view>
#include <utility>

#include "core/net/http_client.h"
#include "core/text/json_text.h"

namespace orvanta {

namespace openai_service {

inline constexpr std::string_view BASE_URL = "https://api.openai.com";
inline constexpr std::string_view IMAGES_PATH = "/v1/images/generations";
// With reference images: the same fields as a generation, sent as a form with the images.
inline constexpr std::string_view EDITS_PATH = "/v1/images/edits";
inline constexpr std::string_view OPENAI_IMAGES_URL =
    "https://api.openai.com/v1/images/generations";
inline constexpr std::string_view DEFAULT_MODEL = "gpt-image-2.6-flare";
inline constexpr std::array<std::pair<std::string_view, std::string_view>, 3> SIZE_MAP = {
    {{"9:16", "1024x1536"}, {"16:9", "1536x1024"}, {"1:1", "1024x1024"}}};
inline constexpr std::array<std::string_view, 4> SUPPORTED_SIZES = {"auto", "1024x1024",
                                                                    "1024x1536", "1536x1024"};
inline constexpr std::chrono::seconds REQUEST_TIME_LIMIT{120};
// The wait for the answer to a generation request: a large image can take minutes to make.
inline constexpr std::chrono::seconds GENERATION_ANSWER_TIME_LIMIT{300};

}  // namespace openai_service

// The real service: 120 seconds per phase, except the wait for the answer to a generation
// request (300 seconds). Downloads keep 120 seconds for every phase.
ConnectionSettings default_openai_connection();

// Trimmed and looked up; anything unknown gives "1024x1024".
std::string resolve_size(std::string_view aspect_ratio);

class OpenAIService {
  public:
    explicit OpenAIService(std::string model = std::string(openai_service::DEFAULT_MODEL),
                           ConnectionSettings connection = default_openai_connection());

    // The image bytes as the service delivered them. With reference images in this thread's
    // scope (reference_scope.h) the request goes to the edits endpoint as a form that carries
    // them; throws InvalidApiKeyError, NetworkError or
    // ImageGenerationError (RequestRefusedError when the key cannot be sent as a header).
    std::string generate_image(const std::string& prompt, const std::string& api_key,
                               const std::string& aspect_ratio = "1:1") const;

  private:
    std::string _extract_image_bytes(const Json& answer) const;

    std::string _model;
    ConnectionSettings _connection;
};

}  // namespace orvanta
