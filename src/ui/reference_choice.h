#pragma once

// How the window's reference images reach a batch and how the "References" button describes
// them for the chosen model: a model whose service list says it reads text only gets none,
// and the button says so.

#include <cstddef>
#include <optional>
#include <string>

namespace orvanta::ui {

inline constexpr const char* REFERENCES_TEXT = "References";

struct ReferencesView {
    std::string text;
    std::string tooltip;
    bool enabled = true;
    // The references and the anchor go with the batch.
    bool sent = true;
};

// `takes_images`: what the service's model list says of the model; unknown without a list.
ReferencesView references_view(std::size_t count, bool anchor_first,
                               std::optional<bool> takes_images, const std::string& model);

}  // namespace orvanta::ui
