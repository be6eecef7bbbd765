/*
 * Builds the status line for a model the service does not serve, with the service's trimmed words
 * after the model id.
 */
#include "core/providers/auth_messages.h"

#include "core/text/unicode.h"

namespace orvanta {

std::string model_unavailable_status(std::string_view model, std::string_view service_message) {
    const std::string_view message = unicode::trim(service_message);
    std::string status = std::string(MODEL_UNAVAILABLE_PREFIX) + std::string(model) + " — ";
    // Counted in code points, not bytes: 301 code points become the first 297 plus "...", 300 in
    // all.
    if (unicode::code_point_length(message) <= ACCESS_DENIED_DETAIL_LENGTH) {
        return status + std::string(message);
    }
    return status +
           std::string(unicode::take_code_points(message, ACCESS_DENIED_DETAIL_LENGTH - 3)) + "...";
}

}  // namespace orvanta
