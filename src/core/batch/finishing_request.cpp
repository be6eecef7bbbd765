/*
 * Builds the request for a run that finishes a saved pack: it starts from the window's request,
 * overlays the pack record's size, style and variations, reloads the pack's reference copies, and
 * aims the request at the pack's folder with the pack's own prompts.
 */
#include "core/batch/finishing_request.h"

#include <variant>

#include "core/pack/pack_references.h"

namespace orvanta {

BatchRequest finishing_request(SavedPack pack, BatchRequest made_with) {
    BatchRequest request = std::move(made_with);
    if (pack.metadata) {
        request.aspect_ratio = pack.metadata->image_size;
        request.style = pack.metadata->style;
        request.variations = pack.metadata->variations;
    }
    auto references = load_pack_references(pack);
    if (const auto* problem = std::get_if<ReferenceProblem>(&references)) {
        throw PackReadError("The pack's references cannot be sent again. " + problem->message);
    }
    request.references = std::get<std::vector<ReferenceImage>>(std::move(references));
    // Only a recorded anchor choice overrides; without one, the window's anchor_first stays as it
    // came in `made_with`.
    if (const auto anchor = pack_references(pack).anchor_first) {
        request.anchor_first = *anchor;
    }
    request.prompts = std::move(pack.prompts);
    request.finish = PackToFinish{pack.folder, pack.project, pack.created};
    return request;
}

}  // namespace orvanta
