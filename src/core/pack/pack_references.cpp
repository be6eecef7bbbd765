/*
 * Names a pack's reference copies references/reference_NN.<ext> by their position and writes them
 * into the pack. It finds them again from the record's list when the pack has a record, otherwise
 * by probing the references folder position by position. load_pack_references checks the found
 * files for links before handing them to load_reference_images.
 */
#include "core/pack/pack_references.h"

#include <array>
#include <string_view>
#include <system_error>

#include "core/files/atomic_write.h"
#include "core/files/file_write_guard.h"

namespace orvanta {

namespace fs = std::filesystem;

namespace {

// The only extensions a record entry or a probed copy may have.
constexpr std::array<std::string_view, 3> REFERENCE_EXTENSIONS{".png", ".jpg", ".webp"};

// Joined with "/" on every platform, the form stored in the record.
std::string relative_path(std::size_t index, const std::string& extension) {
    return std::string(REFERENCES_FOLDER_NAME) + "/" + reference_file_name(index, extension);
}

}  // namespace

std::vector<std::string> pack_reference_paths(const std::vector<ReferenceImage>& references) {
    std::vector<std::string> paths;
    for (std::size_t i = 0; i < references.size(); ++i) {
        paths.push_back(relative_path(i, references[i].extension));
    }
    return paths;
}

bool is_pack_reference_path(const std::string& path, std::size_t index) {
    for (const std::string_view extension : REFERENCE_EXTENSIONS) {
        // The path must match exactly for this index, so an entry at the wrong position is
        // refused.
        if (path == relative_path(index, std::string(extension))) {
            return true;
        }
    }
    return false;
}

void save_pack_references(const fs::path& pack_folder,
                          const std::vector<ReferenceImage>& references) {
    if (references.empty()) {
        return;
    }
    // create_directory leaves an existing folder as it is, so saving again into the same pack does
    // not fail on it.
    fs::create_directory(pack_folder / REFERENCES_FOLDER_NAME);
    const std::vector<std::string> paths = pack_reference_paths(references);
    for (std::size_t i = 0; i < references.size(); ++i) {
        const FileWriteScope writing;
        // Each copy is written atomically, one at a time.
        write_bytes_atomically(pack_folder / paths[i], *references[i].bytes);
    }
}

PackReferences pack_references(const SavedPack& pack) {
    PackReferences found;
    if (pack.metadata) {
        for (const std::string& path : pack.metadata->reference_images) {
            found.files.push_back(pack.folder / path);
        }
        // Set from the record, so the optional holds a value; in the probing case below it stays
        // empty.
        found.anchor_first = pack.metadata->anchor_first;
        return found;
    }
    // reference_01, reference_02, ... as long as they follow one another.
    for (std::size_t i = 0; i < MAX_REFERENCE_IMAGES; ++i) {
        std::optional<fs::path> file;
        // When one position has several extensions, .png is taken before .jpg and .webp. A link is
        // not a regular file under symlink_status, so it is never picked.
        for (const std::string_view extension : REFERENCE_EXTENSIONS) {
            const fs::path candidate = pack.folder / relative_path(i, std::string(extension));
            std::error_code error;
            if (!file && fs::is_regular_file(fs::symlink_status(candidate, error))) {
                file = candidate;
            }
        }
        if (!file) {
            break;
        }
        found.files.push_back(*file);
    }
    return found;
}

std::variant<std::vector<ReferenceImage>, ReferenceProblem> load_pack_references(
    const SavedPack& pack) {
    const std::vector<fs::path> files = pack_references(pack).files;
    // Every file is checked before any is read, so a single link refuses the whole set.
    for (const fs::path& file : files) {
        // A pack may come from anywhere: a link in it must not send some other file of the
        // machine to the service.
        std::error_code error;
        if (fs::is_symlink(fs::symlink_status(file, error))) {
            return ReferenceProblem{ReferenceFault::unreadable,
                                    "The pack's reference image " + file.string() +
                                        " is a link, not a file of the pack."};
        }
    }
    return load_reference_images(files);
}

}  // namespace orvanta
