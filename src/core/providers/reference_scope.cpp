/*
 * Keeps a per-thread pointer to the reference images of the current request. Each ReferenceScope
 * swaps its vector in and restores the earlier one when destroyed, so scopes nest and must end in
 * reverse order on the thread that opened them.
 */
#include "core/providers/reference_scope.h"

namespace orvanta {

namespace {

thread_local const std::vector<ReferenceImage>* current = nullptr;

}  // namespace

ReferenceScope::ReferenceScope(const std::vector<ReferenceImage>* references) : _previous(current) {
    current = references;
}

ReferenceScope::~ReferenceScope() {
    current = _previous;
}

const std::vector<ReferenceImage>& current_references() {
    static const std::vector<ReferenceImage> none;
    return current != nullptr ? *current : none;
}

ReferenceUrls reference_data_urls(const std::vector<ReferenceImage>& references) {
    ReferenceUrls made;
    for (std::size_t i = 0; i < references.size(); ++i) {
        const ReferenceImage& reference = references[i];
        // Markers are labelled from 1 ("reference-1", "reference-2" …), and urls[i] and pieces[i]
        // stay in step.
        std::string marker = new_piece_marker("reference-" + std::to_string(i + 1));
        made.urls.push_back("data:" + reference.media_type + ";base64," + marker);
        made.pieces.push_back(SharedPiece{std::move(marker), reference.base64});
    }
    return made;
}

}  // namespace orvanta
