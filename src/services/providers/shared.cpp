/*
 * Holds the steps every adapter shares: the styled prompt, writing image bytes with any failure
 * raised as filesystem_error carrying errno, and wrapping an operation with its connection into a
 * registry adapter.
 */
#include "services/providers/shared.h"

#include <cerrno>
#include <cstdio>
#include <system_error>

#include "services/file_write_guard.h"
#include "services/style_enhancer.h"

namespace orvanta {

std::string build_api_prompt(const std::string& prompt, const std::string& style) {
    return enhance_prompt(prompt, style);
}

void write_image_bytes(const std::filesystem::path& path, std::string_view bytes) {
    // Uses EIO when errno is 0, so the thrown error code is never a success code.
    const auto fail = [&](const char* what) {
        const int error = errno != 0 ? errno : EIO;
        throw std::filesystem::filesystem_error(what, path,
                                                std::error_code(error, std::generic_category()));
    };
    const FileWriteScope writing;
    // Cleared so a stale value from earlier calls is not reported for this open.
    errno = 0;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        fail("Cannot create image file");
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // Saved before fclose can overwrite errno, so a failed write reports its own cause.
    const int write_errno = errno;
    errno = 0;
    const bool closed = std::fclose(file) == 0;
    // The file is closed in every case; a failed write is reported ahead of a failed close.
    if (!written) {
        errno = write_errno;
        fail("Cannot write image file");
    }
    if (!closed) {
        fail("Cannot write image file");
    }
}

ProviderAdapter make_adapter(bool implemented, AdapterOperation operation,
                             ConnectionSettings connection) {
    return ProviderAdapter{
        implemented, [operation, connection = std::move(connection)](
                         const std::string& prompt, const std::filesystem::path& output_path,
                         const std::string& model, const std::string& aspect_ratio,
                         const std::string& style, const std::string& api_key) {
            operation(prompt, output_path, model, aspect_ratio, style, api_key, connection);
        }};
}

}  // namespace orvanta
