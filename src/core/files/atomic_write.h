#pragma once

// Replacing a small file so that readers see either the old content or the new one,
// never a truncated or half-written file, whatever happens half-way (crash, full disk).

#include <chrono>
#include <filesystem>
#include <string_view>

namespace orvanta {

// Writes `text` with write_text to a new file beside `target` (named `<name>.<32 hex
// digits>.tmp`) and renames it over `target`. The new file takes over the permissions of
// `permissions_from` when given, otherwise those of the file it replaces (a new file gets
// the usual default); it is readable by its owner alone from its creation until then. When `target`
// is a symbolic link, the file it points to is replaced and the link kept. On failure the target is
// left as it was, the temporary file is removed, and the file-system error (or DecodingError)
// reaches the caller.
void write_text_atomically(const std::filesystem::path& target, std::string_view text,
                           const std::filesystem::path& permissions_from = {});

// Replaces the file named `target` with `text` as write_text_atomically does, but always by
// renaming over the name itself: a symbolic link under the name is replaced by the new file,
// never written through (a pack's files must not change a file elsewhere that a link points
// to). The new file keeps the permissions of the regular file it replaces.
void replace_text_file(const std::filesystem::path& target, std::string_view text);

// Writes `bytes` unchanged to a new hidden file beside `target` (named `.<name>.<32 hex
// digits>.tmp`, so that nothing looking for files named like `target` takes it for one),
// flushes it to disk and renames it over `target`. The new file takes over the permissions of
// the file it replaces (a new file gets the usual default). On failure the target is left as
// it was, the temporary file is removed, and the file-system error, naming `target`, reaches
// the caller.
void write_bytes_atomically(const std::filesystem::path& target, std::string_view bytes);

// Removes the temporary files that saves of `target` left behind when they were cut short
// (a crash, a kill, a power cut): regular files named exactly as write_text_atomically names
// them, beside `target` and, when `target` is a link, beside the file it points to, whose
// last change is at least `min_age` ago, so that no running save still owns them. Never
// fails: what cannot be checked or removed stays. Returns how many were removed.
int remove_stale_temporaries(const std::filesystem::path& target, std::chrono::seconds min_age);

// Removes from `folder` the hidden temporary files that write_bytes_atomically left behind when
// it was cut short (a kill, a power cut), whose last change is at least `min_age` ago. Never
// fails; returns how many were removed.
int remove_stale_hidden_temporaries(const std::filesystem::path& folder,
                                    std::chrono::seconds min_age);

// Creates an empty file that only its owner can read and write, from the first moment on.
// Fails with the file-system error when anything already exists under that name.
void create_owner_only_file(const std::filesystem::path& path);

}  // namespace orvanta
