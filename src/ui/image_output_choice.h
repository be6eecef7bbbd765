#pragma once

// What the window does with the image options it has saved, for the model chosen now: the
// options a batch and its quote use, and how the "Image options" button and the quote line
// describe them. Plain C++, so that the rule is tested without a window.

#include <string>

#include "core/catalogue/image_output.h"

namespace orvanta::ui {

inline constexpr const char* IMAGE_OPTIONS_TEXT = "Image options";
inline constexpr const char* IMAGE_OPTIONS_NOT_USED_TEXT = "Image options (not used)";
inline constexpr const char* CHAT_TAKES_NO_OPTIONS_TEXT =
    "This model answers through chat, which takes no image options.";

struct ImageOutputChoice {
    // What a batch sends and the quote prices: the saved options, or the defaults for a model
    // whose endpoint takes none, so that nothing reaches it that it does not take.
    ImageOutputOptions sent;
    // The model's endpoint takes background, format and quality.
    bool takes_options = true;
    // Options other than the defaults are saved and this model leaves them unused.
    bool saved_not_used = false;
};

// `model` is a display name of `service`; a name the catalogue does not know counts as a model
// of the images endpoint (a batch refuses it before any request anyway).
ImageOutputChoice image_output_for_model(const ImageOutputOptions& saved,
                                         const std::string& service, const std::string& model);

// The button's text and tooltip. `requests`: how many requests a batch keeps in flight.
std::string image_options_button_text(const ImageOutputChoice& choice);
std::string image_options_tooltip(const ImageOutputChoice& choice, const ImageOutputOptions& saved,
                                  int requests);

// The quote line: the quote (empty when there is none) with the options sent beside it, so
// that a line at the default options reads exactly as the quote alone.
std::string quote_line(const std::string& quote, const ImageOutputChoice& choice);

}  // namespace orvanta::ui
