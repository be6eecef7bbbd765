/*
 * Checks and describes what a batch asks for beyond size. image_output_fault tests each value
 * against its option list, then the transparent JPEG pairing, then whether a chat endpoint model
 * was given anything but the defaults, and returns the first fault as a sentence.
 * image_output_summary names only the values that differ from the first entry of each list, which
 * are the struct's defaults.
 */
#include "core/catalogue/image_output.h"

#include <algorithm>

namespace orvanta {

namespace {

// Exact, case-sensitive match: "PNG" is not a known format.
template <std::size_t N>
bool is_one_of(const std::string& value, const std::array<std::string_view, N>& options) {
    return std::find(options.begin(), options.end(), value) != options.end();
}

// Joins the options for a fault sentence, e.g. "png, webp, jpeg".
template <std::size_t N>
std::string listed(const std::array<std::string_view, N>& options) {
    std::string text;
    for (const std::string_view option : options) {
        text += (text.empty() ? "" : ", ") + std::string(option);
    }
    return text;
}

}  // namespace

bool ImageOutputOptions::is_default() const {
    // True only for auto, png and auto, because each default is the first entry of its list.
    return *this == ImageOutputOptions{};
}

std::optional<std::string> image_output_fault(const ImageOutputOptions& options,
                                              ModelEndpoint endpoint) {
    if (!is_one_of(options.background, BACKGROUND_OPTIONS)) {
        return "Unknown background \"" + options.background + "\"; use one of " +
               listed(BACKGROUND_OPTIONS) + ".";
    }
    if (!is_one_of(options.format, OUTPUT_FORMAT_OPTIONS)) {
        return "Unknown format \"" + options.format + "\"; use one of " +
               listed(OUTPUT_FORMAT_OPTIONS) + ".";
    }
    if (!is_one_of(options.quality, QUALITY_OPTIONS)) {
        return "Unknown quality \"" + options.quality + "\"; use one of " +
               listed(QUALITY_OPTIONS) + ".";
    }
    // Reached only after all three values are known, so an unknown value is reported first.
    if (options.background == "transparent" && options.format == "jpeg") {
        return std::string(
            "A transparent background needs the png or webp format: JPEG has no "
            "transparency.");
    }
    if (endpoint == ModelEndpoint::chat && !options.is_default()) {
        return std::string(
            "This model is asked through the chat endpoint, which takes no "
            "background, format or quality: leave them at auto, png and auto.");
    }
    return std::nullopt;
}

std::string image_output_summary(const ImageOutputOptions& options) {
    std::string text;
    const auto add = [&](const std::string& part) { text += (text.empty() ? "" : ", ") + part; };
    if (options.background != BACKGROUND_OPTIONS[0]) {
        add("background " + options.background);
    }
    if (options.format != OUTPUT_FORMAT_OPTIONS[0]) {
        // Any format here other than jpeg is shown as WebP; after image_output_fault that can only
        // be webp.
        add(options.format == "jpeg" ? std::string("JPEG") : std::string("WebP"));
    }
    if (options.quality != QUALITY_OPTIONS[0]) {
        add("quality " + options.quality);
    }
    // Capitalises the first byte only: "background transparent, WebP" becomes "Background
    // transparent, WebP".
    if (!text.empty()) {
        text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    }
    return text;
}

}  // namespace orvanta
