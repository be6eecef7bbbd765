/*
 * Test helpers that read a finished pack folder back: every file's bytes keyed by its path
 * relative to the pack, the number of PNG files at its top level, and its parsed metadata.
 */
#pragma once

// Reading back a pack folder for comparisons.

#include <filesystem>
#include <map>
#include <string>

#include "core/text/json_text.h"
#include "core/text/text_encoding.h"
#include "support/temp_folder.h"

namespace orvanta::test {

// File name (relative to the pack) -> bytes, metadata.json without its time stamps.
inline std::map<std::string, std::string> pack_contents(const std::filesystem::path& pack) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(pack)) {
        if (entry.is_directory()) {
            continue;
        }
        const std::string name = entry.path().lexically_relative(pack).string();
        std::string bytes = read_bytes(entry.path());
        // The date and time fields differ between two runs of the same batch. They are dropped and
        // the rest is re-dumped, so packs from separate runs can compare equal as maps.
        if (name == "metadata.json") {
            Json metadata = loads_json(bytes);
            metadata.erase("date");
            metadata.erase("time");
            bytes = metadata.dump();
        }
        files[name] = bytes;
    }
    return files;
}

inline int png_count(const std::filesystem::path& pack) {
    int count = 0;
    // Counts only direct entries with a ".png" extension; unlike pack_contents, it does not look
    // into subfolders.
    for (const auto& entry : std::filesystem::directory_iterator(pack)) {
        count += entry.path().extension() == ".png" ? 1 : 0;
    }
    return count;
}

inline Json metadata_of(const std::filesystem::path& pack) {
    return loads_json(read_text(pack / "metadata.json"));
}

}  // namespace orvanta::test
