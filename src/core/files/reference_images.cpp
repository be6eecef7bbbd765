/*
 * Turns files chosen by the user into reference images. Each file is checked for existence, read
 * up to MAX_REFERENCE_BYTES, identified by its leading bytes, and kept only when it is a whole
 * PNG, JPEG or WebP image. Its bytes and Base64 text are then held behind shared pointers.
 * load_reference_images checks the count first and stops at the first problem.
 */
#include "core/files/reference_images.h"

#include <cerrno>
#include <cstdio>
#include <system_error>

#include "core/files/image_signature.h"
#include "core/text/base64.h"
#include "core/text/text_encoding.h"

namespace orvanta {

namespace fs = std::filesystem;

std::string ReferenceImage::data_url() const {
    // Assumes base64 is set, as load_reference_image always sets it.
    return "data:" + media_type + ";base64," + *base64;
}

std::string reference_file_name(std::size_t index, const std::string& extension) {
    char number[24];
    // The number starts from 1 and has at least two digits: index 0 gives "01", index 9 gives
    // "10".
    std::snprintf(number, sizeof number, "%02zu", index + 1);
    return "reference_" + std::string(number) + extension;
}

std::variant<ReferenceImage, ReferenceProblem> load_reference_image(const fs::path& file) {
    const std::string name = file.string();
    std::error_code error;
    // When the check itself fails, the file is not reported as missing; the read below reports it
    // as unreadable instead.
    if (!fs::exists(file, error) && !error) {
        return ReferenceProblem{ReferenceFault::missing, "Reference image not found: " + name};
    }
    std::string bytes;
    try {
        bytes = read_bytes_bounded(file, MAX_REFERENCE_BYTES);
    } catch (const fs::filesystem_error& failure) {
        // Only a file_too_large code means too_large; every other file-system error becomes
        // unreadable with its message.
        if (failure.code() == std::errc::file_too_large) {
            return ReferenceProblem{ReferenceFault::too_large,
                                    "Reference image " + name + " is larger than 20 MB."};
        }
        return ReferenceProblem{
            ReferenceFault::unreadable,
            "Cannot read the reference image " + name + ": " + failure.code().message() + "."};
    }
    const std::string_view extension = image_file_extension(bytes);
    // GIF, SVG, AVIF and HEIC get no media type here, so they are refused below.
    const char* media_type = extension == ".png"    ? "image/png"
                             : extension == ".jpg"  ? "image/jpeg"
                             : extension == ".webp" ? "image/webp"
                                                    : nullptr;
    if (media_type == nullptr || !is_whole_image(bytes)) {
        return ReferenceProblem{ReferenceFault::not_an_image,
                                "Reference image " + name + " is not a PNG, JPEG or WebP image."};
    }
    ReferenceImage image;
    image.source = file;
    image.media_type = media_type;
    image.extension = std::string(extension);
    // The encoding must run before the move empties `bytes`.
    image.base64 = std::make_shared<const std::string>(base64_encode(bytes));
    image.bytes = std::make_shared<const std::string>(std::move(bytes));
    return image;
}

std::variant<std::vector<ReferenceImage>, ReferenceProblem> load_reference_images(
    const std::vector<fs::path>& files) {
    if (files.size() > MAX_REFERENCE_IMAGES) {
        // No file has been read yet, and files[8] is the ninth one.
        return ReferenceProblem{ReferenceFault::too_many, "At most 8 reference images: " +
                                                              files[MAX_REFERENCE_IMAGES].string() +
                                                              " is the ninth."};
    }
    std::vector<ReferenceImage> images;
    for (const fs::path& file : files) {
        auto loaded = load_reference_image(file);
        if (auto* problem = std::get_if<ReferenceProblem>(&loaded)) {
            // The images already loaded are dropped.
            return std::move(*problem);
        }
        images.push_back(std::get<ReferenceImage>(std::move(loaded)));
    }
    return images;
}

}  // namespace orvanta
