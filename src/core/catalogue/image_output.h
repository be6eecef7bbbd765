#pragma once

// What the saved images should be like beyond their size: background, file format and
// quality. At their defaults nothing is asked of the service, so a request is exactly what it
// was before these choices existed.

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "core/catalogue/model_endpoint.h"

namespace orvanta {

inline constexpr std::array<std::string_view, 3> BACKGROUND_OPTIONS{"auto", "transparent",
                                                                    "opaque"};
inline constexpr std::array<std::string_view, 3> OUTPUT_FORMAT_OPTIONS{"png", "webp", "jpeg"};
inline constexpr std::array<std::string_view, 4> QUALITY_OPTIONS{"auto", "low", "medium", "high"};

struct ImageOutputOptions {
    std::string background{BACKGROUND_OPTIONS[0]};
    std::string format{OUTPUT_FORMAT_OPTIONS[0]};
    std::string quality{QUALITY_OPTIONS[0]};

    bool is_default() const;
    bool operator==(const ImageOutputOptions&) const = default;
};

// Why these options cannot be asked of a model on `endpoint`, as a sentence for the user;
// nothing when they can. An unknown value, a transparent JPEG (the services refuse it) and any
// option other than the defaults on OpenRouter's chat endpoint (which takes none) are refused.
std::optional<std::string> image_output_fault(const ImageOutputOptions& options,
                                              ModelEndpoint endpoint);

// "Background transparent, WebP, quality high"; "" at the defaults.
std::string image_output_summary(const ImageOutputOptions& options);

}  // namespace orvanta
