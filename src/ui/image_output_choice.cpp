/*
 * Works out which image options a batch sends for the chosen service and model, and the texts that
 * describe them. image_output_for_model looks the model up in the catalogue and fills an
 * ImageOutputChoice; the button text, tooltip and quote line then read only that choice (and the
 * saved options). A chat-endpoint model gets the default options in place of the saved ones, and
 * is flagged when non-default saved options go unused.
 */
#include "ui/image_output_choice.h"

#include "core/catalogue/ai_providers.h"

namespace orvanta::ui {

ImageOutputChoice image_output_for_model(const ImageOutputOptions& saved,
                                         const std::string& service, const std::string& model) {
    const auto entry = find_catalogue_model(service, model);
    ImageOutputChoice choice;
    // A model missing from the catalogue counts as taking options, so only a known chat model
    // drops them.
    choice.takes_options = !entry || entry->endpoint != ModelEndpoint::chat;
    // For example, saved non-default options with a chat model: sent becomes the defaults and
    // saved_not_used is true.
    choice.sent = choice.takes_options ? saved : ImageOutputOptions{};
    choice.saved_not_used = !choice.takes_options && !saved.is_default();
    return choice;
}

std::string image_options_button_text(const ImageOutputChoice& choice) {
    return choice.saved_not_used ? IMAGE_OPTIONS_NOT_USED_TEXT : IMAGE_OPTIONS_TEXT;
}

std::string image_options_tooltip(const ImageOutputChoice& choice, const ImageOutputOptions& saved,
                                  int requests) {
    std::string text;
    if (!choice.takes_options) {
        text = CHAT_TAKES_NO_OPTIONS_TEXT;
        if (choice.saved_not_used) {
            text += " The saved ones (" + image_output_summary(saved) + ") are not sent.";
        }
    } else if (saved.is_default()) {
        text = "Background, format and quality of the images.";
    } else {
        text = image_output_summary(saved) + ".";
    }
    // Added in every branch, so "1 request" is singular and any other count, zero included, is
    // plural.
    text += "\n" + std::to_string(requests) + (requests == 1 ? " request" : " requests") +
            " at a time.";
    return text;
}

std::string quote_line(const std::string& quote, const ImageOutputChoice& choice) {
    const std::string options = image_output_summary(choice.sent);
    // An empty summary leaves the quote untouched; otherwise an empty quote gives the summary
    // alone, else the two are joined by a middle dot.
    if (options.empty()) {
        return quote;
    }
    return quote.empty() ? options : quote + " \u00B7 " + options;
}

}  // namespace orvanta::ui
