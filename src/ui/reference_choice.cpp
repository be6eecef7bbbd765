/*
 * Turns the number of chosen reference images, the first-image choice and whether the model reads
 * images into the button's text, tooltip and enabled and sent flags. A model whose list says it
 * reads text only disables the button and sends nothing.
 */
#include "ui/reference_choice.h"

namespace orvanta::ui {

ReferencesView references_view(std::size_t count, bool anchor_first,
                               std::optional<bool> takes_images, const std::string& model) {
    ReferencesView view;
    const bool chosen = count > 0 || anchor_first;
    // Only an explicit false disables; nullopt, when the list says nothing, falls through and the
    // references are sent.
    if (takes_images == false) {
        view.enabled = false;
        view.sent = false;
        view.text = std::string(REFERENCES_TEXT) + (chosen ? " (not used)" : "");
        view.tooltip = model +
                       " takes no reference images: the service's model list says it reads "
                       "text only. Choose another model to use them.";
        return view;
    }
    std::string what;
    if (count > 0) {
        what = std::to_string(count);
    }
    if (anchor_first) {
        // Example: count 2 with the anchor gives "2 + first image"; the anchor alone gives "first
        // image".
        what += (what.empty() ? "" : " + ") + std::string("first image");
    }
    view.text = std::string(REFERENCES_TEXT) + (what.empty() ? "" : " (" + what + ")");
    // With nothing chosen, the tooltip says what references are for instead of listing them.
    view.tooltip =
        chosen ? "Sent with every prompt of the next pack: " +
                     (count > 0 ? std::to_string(count) +
                                      (count == 1 ? " reference image" : " reference images")
                                : std::string()) +
                     (count > 0 && anchor_first ? " and " : "") +
                     (anchor_first ? "the pack's first image, made first" : "") + "."
               : "Images every prompt of the next pack is drawn after, so that the pack shares "
                 "one look.";
    return view;
}

}  // namespace orvanta::ui
