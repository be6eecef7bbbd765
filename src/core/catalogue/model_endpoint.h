#pragma once

// Which of OpenRouter's two image endpoints a model is asked through.

#include <optional>
#include <string_view>

namespace orvanta {

enum class ModelEndpoint { images, chat };

// "images" or "chat", as a models file and `orvanta-cli models --json` write it.
inline std::string_view endpoint_name(ModelEndpoint endpoint) {
    return endpoint == ModelEndpoint::chat ? "chat" : "images";
}

// Models of the FLUX family only offer the aspect ratio through the chat endpoint; every other
// model is asked through the images endpoint unless the user's file says otherwise.
inline constexpr std::string_view CHAT_MODEL_ID_PREFIX = "black-forest-labs/";
inline bool model_id_uses_chat(std::string_view id) {
    return id.starts_with(CHAT_MODEL_ID_PREFIX);
}

inline std::optional<ModelEndpoint> parse_endpoint(std::string_view name) {
    if (name == "images") {
        return ModelEndpoint::images;
    }
    if (name == "chat") {
        return ModelEndpoint::chat;
    }
    return std::nullopt;
}

}  // namespace orvanta
