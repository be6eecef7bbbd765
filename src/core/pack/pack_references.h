#pragma once

// A pack's own copies of the reference images it was made with, kept so that finishing the
// pack later sends exactly the images the rest of it was drawn after.

#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/files/reference_images.h"
#include "core/pack/pack_reading.h"

namespace orvanta {

inline constexpr const char* REFERENCES_FOLDER_NAME = "references";

// "references/reference_01.png", ... in the order given: the record's reference_images.
std::vector<std::string> pack_reference_paths(const std::vector<ReferenceImage>& references);

// Whether `path` is the record's entry for the reference at `index` (from 0):
// references/reference_NN.<png|jpg|webp>. Nothing else may be read as one.
bool is_pack_reference_path(const std::string& path, std::size_t index);

// Writes each reference into the pack's references folder under its record name, whole or
// not at all. Throws std::filesystem::filesystem_error.
void save_pack_references(const std::filesystem::path& pack_folder,
                          const std::vector<ReferenceImage>& references);

// What a pack says about its references: its record's when it has one; without a record
// (the run that made it saved no image), the copies in its references folder, whose anchor
// choice nobody wrote down.
struct PackReferences {
    std::vector<std::filesystem::path> files;
    // Known from the record; unknown without one.
    std::optional<bool> anchor_first;
};
PackReferences pack_references(const SavedPack& pack);

// Reads the pack's references, or says which one cannot be used.
std::variant<std::vector<ReferenceImage>, ReferenceProblem> load_pack_references(
    const SavedPack& pack);

}  // namespace orvanta
