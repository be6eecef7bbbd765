#pragma once

// Every piece of text the application stores, reads back or logs passes through here:
// all text on disk and on the console is UTF-8, without a byte-order mark.

#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>

namespace orvanta {

inline constexpr const char* UTF8 = "utf-8";

// Bytes that are not valid UTF-8. Deliberately not a std::system_error: callers that
// handle file-system errors must not swallow it.
class DecodingError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Switches standard output and standard error to UTF-8 where the platform needs it.
// Never fails; a missing stream is skipped.
void configure_utf8();

// Reads a whole file as strict UTF-8; CR LF and lone CR become LF. A byte-order mark
// is kept as U+FEFF. Throws std::filesystem::filesystem_error or DecodingError.
std::string read_text(const std::filesystem::path& path);

// The bytes of a file that only a regular file of at most `max_bytes` may be, unchanged: a
// FIFO, a device or a folder fails at once (a FIFO without waiting for a writer) with
// std::errc::invalid_argument, a larger file with std::errc::file_too_large, without being read
// whole. Links are followed. Throws std::filesystem::filesystem_error.
std::string read_bytes_bounded(const std::filesystem::path& path, std::size_t max_bytes);
// read_bytes_bounded, then decoded like read_text. Throws std::filesystem::filesystem_error or
// DecodingError.
std::string read_text_bounded(const std::filesystem::path& path, std::size_t max_bytes);

// Text bytes as read_text gives them: strict UTF-8, CR LF and lone CR become LF. `source` names
// where they came from in the DecodingError.
std::string decode_text(std::string_view raw, std::string_view source);

// Creates or truncates the file and writes the text as UTF-8 (LF written as the platform's
// line terminator). The parent folder must exist. Throws std::filesystem::filesystem_error;
// text that is not valid UTF-8 fails the write with DecodingError before the file is touched.
void write_text(const std::filesystem::path& path, std::string_view text);

struct PrintOptions {
    // nullptr means the process's standard output at the moment of the call.
    std::FILE* file = nullptr;
    std::string end = "\n";
    bool flush = false;
};

// The console log sink: writes one whole line, never fails because of a character
// the console cannot show, and does nothing without a console. Lines from different
// threads never interleave.
void safe_print(std::string_view message, const PrintOptions& options = {});
// Several values joined by single spaces.
void safe_print(std::initializer_list<std::string_view> values, const PrintOptions& options = {});

}  // namespace orvanta
