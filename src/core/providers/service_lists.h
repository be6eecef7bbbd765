#pragma once

// What the two services say about themselves: the image models they serve today and, for
// OpenRouter, what a key may still spend. Small GET requests, answered in seconds; every
// failure is one ServiceListError whose message is fit for a console line and never holds the
// key.

#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>

#include "core/catalogue/live_models.h"
#include "core/net/http_client.h"

namespace orvanta {

inline constexpr std::string_view OPENROUTER_MODELS_PATH = "/api/v1/models";
inline constexpr std::string_view OPENROUTER_MODELS_QUERY = "?output_modalities=image";
inline constexpr std::string_view OPENROUTER_KEY_PATH = "/api/v1/key";
inline constexpr std::string_view OPENAI_MODELS_PATH = "/v1/models";
// An image model list is some hundred kilobytes; the limits of an image answer are far too
// generous for it.
inline constexpr std::int64_t MAX_LIST_ANSWER_BYTES = 8 * 1024 * 1024;
inline constexpr std::chrono::seconds LIST_TIME_LIMIT{20};
inline constexpr std::chrono::seconds LIST_EXCHANGE_TIME_LIMIT{60};

class ServiceListError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The image models of an answer of OpenRouter's model list (those whose output modalities hold
// "image"), or why the answer is no such list. An entry that cannot be read is left out.
std::variant<LiveModelList, std::string> parse_openrouter_models(
    std::string_view body, std::chrono::system_clock::time_point fetched_at);
// The image models (`gpt-image-*`, `chatgpt-image-*`, `dall-e-*`) of an answer of OpenAI's
// model list, or why the answer is no such list.
std::variant<LiveModelList, std::string> parse_openai_models(
    std::string_view body, std::chrono::system_clock::time_point fetched_at);

// Whether an OpenAI model identifier names an image model.
bool is_openai_image_model(std::string_view id);

// Asks the service ("OpenRouter" or "OpenAI") for its image models. OpenRouter's list is
// public (the key is sent when there is one); OpenAI's needs the key. Throws ServiceListError.
LiveModelList fetch_live_models(const std::string& service, const std::string& api_key,
                                const ConnectionSettings& connection);

// What an OpenRouter key may still spend in US dollars; nothing when the key has no limit.
struct KeyCredit {
    std::optional<double> limit_remaining_usd;
};
// The credit of an answer of OpenRouter's key question, or why the answer is none.
std::variant<KeyCredit, std::string> parse_key_credit(std::string_view body);
// Throws ServiceListError.
KeyCredit fetch_key_credit(const std::string& api_key, const ConnectionSettings& connection);

}  // namespace orvanta
