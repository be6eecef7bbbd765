#pragma once

// The reference images of a command: read and checked before any request, so that a bad one
// costs nothing and leaves no pack folder behind.

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/files/reference_images.h"
#include "core/pack/pack_reading.h"

namespace orvanta::cli {

struct ReferencesRefused {
    // EXIT_NO_INPUT for a file that is missing or cannot be read, EXIT_USAGE otherwise.
    int exit_code;
    std::string message;
};

std::variant<std::vector<ReferenceImage>, ReferencesRefused> load_given_references(
    const std::vector<std::string>& files);

// Why `model` cannot be sent reference images: the service's model list says it takes none.
// Nothing when it takes them or nobody knows (no list).
std::optional<std::string> references_not_taken(const std::string& service,
                                                const std::string& model);

// What a run that finishes `pack` sends: exactly the pack's own references and anchor. Options
// that say otherwise are refused (EXIT_USAGE), as is a pack whose copies cannot be used
// (EXIT_NO_INPUT). Without a record the anchor is the option's: nobody wrote it down.
struct FinishingReferences {
    std::vector<ReferenceImage> references;
    bool anchor_first = false;
};
std::variant<FinishingReferences, ReferencesRefused> references_for_finishing(
    const SavedPack& pack, const std::vector<std::string>& given, bool anchor_given);

}  // namespace orvanta::cli
