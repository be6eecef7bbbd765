#pragma once

// Replacing a small file so that readers see either the old content or the new one,
// never a truncated or half-written file, whatever happens half-way (crash, full disk).

#include <filesystem>
#include <string_view>

namespace orvanta {

// Writes `text` with write_text to a new file beside `target` and renames it over
// `target`. The new file takes over the permissions of `permissions_from` when given,
// otherwise those of the file it replaces (a new file gets the usual default); it is
// readable by its owner alone until then. When `target` is a symbolic link, the file it
// points to is replaced and the link kept. On failure the target is left as it was, the
// temporary file is removed, and the file-system error (or DecodingError) reaches the
// caller.
void write_text_atomically(const std::filesystem::path& target, std::string_view text,
                           const std::filesystem::path& permissions_from = {});

}  // namespace orvanta
