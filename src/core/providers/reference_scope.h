#pragma once

// The reference images of the image being asked for, from the batch down to the client, the
// way its output options travel (image_output_scope.h): the batch opens a ReferenceScope around
// each attempt on the thread that makes it, and the client reads it on that thread.

#include <string>
#include <vector>

#include "core/files/reference_images.h"
#include "core/net/request_body.h"

namespace orvanta {

class ReferenceScope {
  public:
    // Null or empty: no reference.
    explicit ReferenceScope(const std::vector<ReferenceImage>* references);
    ~ReferenceScope();
    ReferenceScope(const ReferenceScope&) = delete;
    ReferenceScope& operator=(const ReferenceScope&) = delete;

  private:
    const std::vector<ReferenceImage>* _previous;
};

// The references of this thread's scope; none outside one.
const std::vector<ReferenceImage>& current_references();

// One data URL per reference as it stands in a JSON body: "data:<type>;base64," and a marker
// that the request body replaces by the shared Base64 text.
struct ReferenceUrls {
    std::vector<std::string> urls;
    std::vector<SharedPiece> pieces;
};
ReferenceUrls reference_data_urls(const std::vector<ReferenceImage>& references);

}  // namespace orvanta
