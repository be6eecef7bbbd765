#pragma once

// The output options of the image being asked for, from the batch down to the client.
//
// The adapter interface carries a prompt, a size and a style; the batch opens an
// ImageOutputScope around each attempt on the thread that makes it, and the client reads the
// options on that same thread, as it reports its cost (reported_cost.h).

#include "core/catalogue/image_output.h"

namespace orvanta {

class ImageOutputScope {
  public:
    // Null: the defaults.
    explicit ImageOutputScope(const ImageOutputOptions* options);
    ~ImageOutputScope();
    ImageOutputScope(const ImageOutputScope&) = delete;
    ImageOutputScope& operator=(const ImageOutputScope&) = delete;

  private:
    const ImageOutputOptions* _previous;
};

// The options of this thread's scope; the defaults outside one.
const ImageOutputOptions& current_image_output();

// Adds the options that differ from the defaults to a request body as `background`,
// `output_format` and `quality`; at the defaults the body stays as it is.
template <class JsonObject>
void add_image_output(JsonObject& payload, const ImageOutputOptions& options) {
    const ImageOutputOptions defaults;
    if (options.background != defaults.background) {
        payload["background"] = options.background;
    }
    if (options.format != defaults.format) {
        payload["output_format"] = options.format;
    }
    if (options.quality != defaults.quality) {
        payload["quality"] = options.quality;
    }
}

}  // namespace orvanta
