/*
 * Creates pack folders named by local time, with a counter added when a name is taken, and maps
 * each image position to a file name whose extension is then looked up. A successful
 * create_directory is the claim on a name, so concurrent runs each end up with their own folder.
 */
#include "core/pack/file_naming.h"

#include "core/files/image_signature.h"

#include <cstdio>
#include <system_error>

#include "core/pack/project_service.h"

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
    // strftime returns 0 when the result does not fit in 64 bytes, which gives an empty string.
    const std::size_t length = std::strftime(buffer, sizeof buffer, pattern, &time);
    return std::string(buffer, length);
}

namespace {

// Far more runs of one project than can start within the same second.
constexpr int MAX_PACK_FOLDER_TRIES = 10000;

// Creates the folder unless anything (a folder, a file, a link) already has the name; the
// test and the creation are one step, so two runs can never both claim the same folder.
bool claim_folder(const fs::path& path) {
    std::error_code error;
    if (fs::create_directory(path, error)) {
        return true;
    }
    // A false return with no error, or a file_exists failure, means the name is taken; any other
    // error is thrown.
    if (!error || error == std::errc::file_exists) {
        return false;
    }
    throw fs::filesystem_error("Cannot create pack folder", path, error);
}

}  // namespace

CreatedPackFolder create_pack_folder(const fs::path& output_folder, const std::string& project_name,
                                     const LocalClock& now) {
    const fs::path project_folder = output_folder / sanitize_project_folder(project_name);
    fs::create_directories(project_folder);

    // The time is read once and returned, so the folder name and the recorded creation time agree.
    const std::tm created = now();
    const std::string base = std::string(PACK_PREFIX) + format_time(created, PACK_TIMESTAMP_FORMAT);
    fs::path pack = project_folder / base;
    // Tries the bare name, then _2, _3 and so on; once _10000 is also taken it throws.
    for (int counter = 2; !claim_folder(pack); ++counter) {
        if (counter > MAX_PACK_FOLDER_TRIES) {
            throw fs::filesystem_error("No free pack folder name", project_folder / base,
                                       std::make_error_code(std::errc::file_exists));
        }
        pack = project_folder / (base + "_" + std::to_string(counter));
    }
    return {pack, created};
}

fs::path variation_image_path(const fs::path& pack_folder, int prompt_index, int variation_index,
                              int variations) {
    char name[64];
    // One variation gives image_NNN; more give image_NNN_VV, zero-padded to three and two digits:
    // prompt 7, variation 2 gives image_007_02.png.
    if (variations <= 1) {
        std::snprintf(name, sizeof name, "%s%03d%s", IMAGE_PREFIX, prompt_index, IMAGE_SUFFIX);
    } else {
        std::snprintf(name, sizeof name, "%s%03d_%02d%s", IMAGE_PREFIX, prompt_index,
                      variation_index, IMAGE_SUFFIX);
    }
    return pack_folder / name;
}

std::optional<std::filesystem::path> find_variation_image(const std::filesystem::path& pack_folder,
                                                          int prompt_index, int variation_index,
                                                          int variations) {
    std::filesystem::path image =
        variation_image_path(pack_folder, prompt_index, variation_index, variations);
    // Extensions are tried in IMAGE_EXTENSIONS order on the same path; the first name holding a
    // whole image wins.
    for (const std::string_view extension : IMAGE_EXTENSIONS) {
        image.replace_extension(std::filesystem::path(std::string(extension)));
        if (is_whole_image_file(image)) {
            return image;
        }
    }
    return std::nullopt;
}

std::filesystem::path existing_variation_image(const std::filesystem::path& pack_folder,
                                               int prompt_index, int variation_index,
                                               int variations) {
    const std::filesystem::path asked =
        variation_image_path(pack_folder, prompt_index, variation_index, variations);
    std::filesystem::path image = asked;
    for (const std::string_view extension : IMAGE_EXTENSIONS) {
        image.replace_extension(std::filesystem::path(std::string(extension)));
        std::error_code error;
        // Only the file's type is checked, not its contents; an error reading its status counts as
        // absent.
        if (std::filesystem::is_regular_file(image, error)) {
            return image;
        }
    }
    // With no file under any extension the IMAGE_SUFFIX name comes back, for a position still to
    // be saved.
    return asked;
}

}  // namespace orvanta
