/*
 * Keeps a per-thread pointer to the current output options. Each scope saves the pointer it found
 * and restores it when destroyed, so scopes nest and must end in reverse order.
 */
#include "core/providers/image_output_scope.h"

namespace orvanta {

namespace {

thread_local const ImageOutputOptions* current_options = nullptr;

}  // namespace

ImageOutputScope::ImageOutputScope(const ImageOutputOptions* options) : _previous(current_options) {
    current_options = options;
}

ImageOutputScope::~ImageOutputScope() {
    current_options = _previous;
}

const ImageOutputOptions& current_image_output() {
    static const ImageOutputOptions defaults;
    // Outside any scope, or inside a null one, a shared default-constructed options object.
    return current_options != nullptr ? *current_options : defaults;
}

}  // namespace orvanta
