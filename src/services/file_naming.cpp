/*
 * Builds where a pack's files go: a project folder under the output folder, a pack folder inside
 * it named from a timestamp and made unique with a numeric suffix, and one file name per image
 * built from its prompt and variation indices. The pack folder is created exactly once and never
 * reused, so two batches never write into the same folder.
 */
#include "services/file_naming.h"

#include <cerrno>
#include <cstdio>
#include <system_error>

#include "services/project_service.h"

namespace orvanta {

namespace fs = std::filesystem;

std::tm local_now() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &now);
#else
    localtime_r(&now, &local);
#endif
    return local;
}

std::string format_time(const std::tm& time, const char* pattern) {
    char buffer[64];
    // strftime returns 0 when the result does not fit the 64-byte buffer, so an overlong result
    // gives an empty string rather than a cut one.
    const std::size_t length = std::strftime(buffer, sizeof buffer, pattern, &time);
    return std::string(buffer, length);
}

namespace {

bool entry_exists(const fs::path& path) {
    std::error_code error;
    // symlink_status does not follow links, so a dangling symbolic link still counts as a taken
    // name; only a missing entry counts as free, and any other error is thrown.
    const fs::file_status status = fs::symlink_status(path, error);
    if (error && error != std::errc::no_such_file_or_directory) {
        throw fs::filesystem_error("Cannot inspect folder entry", path, error);
    }
    return fs::exists(status);
}

}  // namespace

CreatedPackFolder create_pack_folder(const fs::path& output_folder, const std::string& project_name,
                                     const LocalClock& now) {
    const std::string folder_name = sanitize_project_folder(project_name);
    // The operating system would silently cut a name at a NUL character and use another folder.
    if (folder_name.find('\0') != std::string::npos) {
        throw fs::filesystem_error("Project folder name is not allowed",
                                   output_folder / folder_name,
                                   std::make_error_code(std::errc::invalid_argument));
    }
    const fs::path project_folder = output_folder / folder_name;
    fs::create_directories(project_folder);

    const std::tm created = now();
    const std::string base = std::string(PACK_PREFIX) + format_time(created, PACK_TIMESTAMP_FORMAT);
    fs::path pack = project_folder / base;
    // Example: if the base name is taken, base_2 is tried, then base_3, and so on until a free
    // name turns up.
    for (long long counter = 2; entry_exists(pack); ++counter) {
        pack = project_folder / (base + "_" + std::to_string(counter));
    }
    // No tolerance for an entry that appeared since the test: a pack is never shared.
    if (!fs::create_directory(pack)) {
        throw fs::filesystem_error("Pack folder already exists", pack,
                                   std::make_error_code(std::errc::file_exists));
    }
    return {pack, created};
}

// Example: prompt 7 of a one-variation batch gives the prefix, 007 and the suffix; prompt 7,
// variation 3 of four gives 007_03. Larger indices simply print wider.
fs::path variation_image_path(const fs::path& pack_folder, int prompt_index, int variation_index,
                              int variations) {
    char name[64];
    if (variations <= 1) {
        std::snprintf(name, sizeof name, "%s%03d%s", IMAGE_PREFIX, prompt_index, IMAGE_SUFFIX);
    } else {
        std::snprintf(name, sizeof name, "%s%03d_%02d%s", IMAGE_PREFIX, prompt_index,
                      variation_index, IMAGE_SUFFIX);
    }
    return pack_folder / name;
}

}  // namespace orvanta
