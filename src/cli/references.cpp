/*
 * Reads reference images, from given files or from a saved pack, and turns each problem into a
 * refusal carrying an exit code and a message. For a pack being finished, references_for_finishing
 * loads the pack's own copies and refuses any --reference list that does not match them exactly.
 * It takes the anchor setting from the pack's record when there is one, and from the option
 * otherwise. references_not_taken separately checks the chosen model's catalogue entry.
 */
#include "cli/references.h"

#include "cli/exit_codes.h"
#include "core/catalogue/ai_providers.h"
#include "core/pack/pack_references.h"

namespace orvanta::cli {

namespace {

ReferencesRefused refusal_of(const ReferenceProblem& problem) {
    // Missing and unreadable files are input faults; every other fault counts as a usage fault.
    const bool input =
        problem.fault == ReferenceFault::missing || problem.fault == ReferenceFault::unreadable;
    return {input ? EXIT_NO_INPUT : EXIT_USAGE, problem.message};
}

// Compares content position by position, so the same files in another order count as different;
// paths are not compared.
bool same_images(const std::vector<ReferenceImage>& a, const std::vector<ReferenceImage>& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (*a[i].bytes != *b[i].bytes) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::variant<std::vector<ReferenceImage>, ReferencesRefused> load_given_references(
    const std::vector<std::string>& files) {
    auto loaded = load_reference_images({files.begin(), files.end()});
    if (const auto* problem = std::get_if<ReferenceProblem>(&loaded)) {
        return refusal_of(*problem);
    }
    return std::get<std::vector<ReferenceImage>>(std::move(loaded));
}

std::optional<std::string> references_not_taken(const std::string& service,
                                                const std::string& model) {
    const auto found = find_catalogue_model(service, model);
    // Only an explicit false refuses; a model absent from the catalogue, or one with no known
    // answer, passes.
    if (found && found->takes_images == false) {
        return model + " takes no reference images: " + service +
               "'s model list says it reads text only. Choose a model that takes images, or "
               "leave out --reference and --anchor-first.";
    }
    return std::nullopt;
}

std::variant<FinishingReferences, ReferencesRefused> references_for_finishing(
    const SavedPack& pack, const std::vector<std::string>& given, bool anchor_given) {
    const PackReferences own = pack_references(pack);
    FinishingReferences finishing;
    auto loaded = load_pack_references(pack);
    if (const auto* problem = std::get_if<ReferenceProblem>(&loaded)) {
        return ReferencesRefused{EXIT_NO_INPUT,
                                 "The pack's references cannot be sent again. " + problem->message};
    }
    finishing.references = std::get<std::vector<ReferenceImage>>(std::move(loaded));
    // With no --reference, the pack's own references are used as they are.
    if (!given.empty()) {
        auto wanted = load_given_references(given);
        if (auto* refused = std::get_if<ReferencesRefused>(&wanted)) {
            return std::move(*refused);
        }
        if (!same_images(std::get<std::vector<ReferenceImage>>(wanted), finishing.references)) {
            return ReferencesRefused{
                EXIT_USAGE,
                finishing.references.empty()
                    ? "--reference differs from the pack, which was made without reference "
                      "images: leave it out, the pack keeps its settings."
                    : "--reference differs from the pack's own reference images (" +
                          std::string(REFERENCES_FOLDER_NAME) +
                          "/): leave it out, the pack keeps its settings."};
        }
    }
    if (own.anchor_first) {
        // The option can only turn the anchor on, so it conflicts only with a record that says
        // false; for a record that says true it just repeats the record.
        if (anchor_given && !*own.anchor_first) {
            return ReferencesRefused{EXIT_USAGE,
                                     "--anchor-first differs from the pack, whose images were not "
                                     "drawn after its first (metadata.json): leave it out, the "
                                     "pack keeps its settings."};
        }
        finishing.anchor_first = *own.anchor_first;
    } else {
        finishing.anchor_first = anchor_given;
    }
    return finishing;
}

}  // namespace orvanta::cli
