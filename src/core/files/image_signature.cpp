#include "core/files/image_signature.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <string>
#include <system_error>

namespace orvanta {

namespace fs = std::filesystem;

namespace {

enum class ImageFormat { None, Png, Jpeg, WebP, Gif, Heif, Svg };

constexpr std::string_view PNG_SIGNATURE("\x89PNG\r\n\x1a\n", 8);
constexpr std::string_view JPEG_SIGNATURE("\xFF\xD8\xFF", 3);
// An empty IEND chunk: length 0, the type, and the type's CRC.
constexpr std::string_view PNG_TRAILER("\0\0\0\0IEND\xAE\x42\x60\x82", 12);
constexpr std::string_view JPEG_TRAILER("\xFF\xD9", 2);
// How far into the bytes an SVG's root element may start; also how much of a file is read.
constexpr std::size_t SVG_SCAN_LIMIT = 4096;
// How far before the end the end marker of a PNG or JPEG may lie: encoders and tools may write
// a few bytes after it (padding, a trailing newline, a small appended block), and such a file
// is still a whole image. A file cut short ends well before its marker, which never appears
// in the middle of a PNG and only by chance in compressed JPEG data.
constexpr std::size_t END_MARKER_WINDOW = 4096;
constexpr std::array<std::string_view, 8> HEIF_BRANDS = {"avif", "avis", "heic", "heix",
                                                         "hevc", "hevx", "mif1", "msf1"};

bool is_heif_brand(std::string_view brand) {
    for (const std::string_view known : HEIF_BRANDS) {
        if (brand == known) {
            return true;
        }
    }
    return false;
}

std::uint32_t big_endian_32(std::string_view bytes) {
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        value = (value << 8) | static_cast<unsigned char>(bytes[i]);
    }
    return value;
}

// An ISO base media file whose "ftyp" box names a still-image brand, as its major brand or
// among the compatible ones (a HEIF file often has "mif1" first and "heic" after it).
bool is_heif(std::string_view bytes) {
    if (bytes.size() < 12 || bytes.substr(4, 4) != "ftyp") {
        return false;
    }
    if (is_heif_brand(bytes.substr(8, 4))) {
        return true;
    }
    // The compatible brands follow the minor version, up to the end of the box.
    const std::size_t box_end = std::min<std::size_t>(big_endian_32(bytes), bytes.size());
    for (std::size_t at = 16; at + 4 <= box_end; at += 4) {
        if (is_heif_brand(bytes.substr(at, 4))) {
            return true;
        }
    }
    return false;
}

bool is_xml_space(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// SVG text: the root element is <svg>, after what XML allows before it. An HTML page is
// refused even when it holds an inline <svg>, because its root element is <html>.
bool is_svg(std::string_view bytes) {
    std::string_view text = bytes.substr(0, SVG_SCAN_LIMIT);
    if (text.starts_with("\xEF\xBB\xBF")) {
        text.remove_prefix(3);
    }
    // Moves past `end` when it follows; false when the text ends first.
    const auto skip_past = [&text](std::string_view end) {
        const std::size_t found = text.find(end);
        if (found == std::string_view::npos) {
            return false;
        }
        text.remove_prefix(found + end.size());
        return true;
    };
    for (;;) {
        while (!text.empty() && is_xml_space(text.front())) {
            text.remove_prefix(1);
        }
        if (text.starts_with("<?")) {
            if (!skip_past("?>")) {
                return false;
            }
        } else if (text.starts_with("<!--")) {
            if (!skip_past("-->")) {
                return false;
            }
        } else if (text.starts_with("<!DOCTYPE")) {
            // An internal subset in brackets may hold '>' of its own declarations.
            const std::size_t bracket = text.find('[');
            const std::size_t close = text.find('>');
            if (bracket != std::string_view::npos && bracket < close && !skip_past("]")) {
                return false;
            }
            if (!skip_past(">")) {
                return false;
            }
        } else {
            break;
        }
    }
    return text.size() > 4 && text.starts_with("<svg") &&
           (is_xml_space(text[4]) || text[4] == '>' || text[4] == '/');
}

ImageFormat format_of(std::string_view bytes) {
    if (bytes.starts_with(PNG_SIGNATURE)) {
        return ImageFormat::Png;
    }
    if (bytes.starts_with(JPEG_SIGNATURE)) {
        return ImageFormat::Jpeg;
    }
    if (bytes.size() >= 12 && bytes.starts_with("RIFF") && bytes.substr(8, 4) == "WEBP") {
        return ImageFormat::WebP;
    }
    if (bytes.starts_with("GIF87a") || bytes.starts_with("GIF89a")) {
        return ImageFormat::Gif;
    }
    if (is_heif(bytes)) {
        return ImageFormat::Heif;
    }
    if (is_svg(bytes)) {
        return ImageFormat::Svg;
    }
    return ImageFormat::None;
}

// Whether an image of `format`, `size` bytes long in all, ends as a whole one; `tail` holds its
// last END_MARKER_WINDOW bytes (all of them when it is shorter).
bool ends_whole(ImageFormat format, std::uintmax_t size, std::string_view tail) {
    const auto ends_with_trailer = [&](std::string_view signature, std::string_view trailer) {
        const std::size_t found = tail.rfind(trailer);
        if (found == std::string_view::npos) {
            return false;
        }
        // The trailer follows the signature; it never overlaps it.
        const std::uintmax_t trailer_start = size - (tail.size() - found);
        return trailer_start >= signature.size();
    };
    switch (format) {
        case ImageFormat::None:
            return false;
        case ImageFormat::Png:
            return ends_with_trailer(PNG_SIGNATURE, PNG_TRAILER);
        case ImageFormat::Jpeg:
            return ends_with_trailer(JPEG_SIGNATURE, JPEG_TRAILER);
        default:
            return true;
    }
}

}  // namespace

std::string_view image_file_extension(std::string_view bytes) {
    switch (format_of(bytes)) {
        case ImageFormat::Png:
            return ".png";
        case ImageFormat::Jpeg:
            return ".jpg";
        case ImageFormat::WebP:
            return ".webp";
        case ImageFormat::Gif:
            return ".gif";
        case ImageFormat::Svg:
            return ".svg";
        case ImageFormat::Heif: {
            const std::string_view brand = bytes.substr(8, 4);
            return brand == "avif" || brand == "avis" ? ".avif" : ".heic";
        }
        case ImageFormat::None:
            break;
    }
    return {};
}

fs::path with_image_extension(const fs::path& path, std::string_view bytes) {
    const std::string_view extension = image_file_extension(bytes);
    if (extension.empty()) {
        return path;
    }
    fs::path named = path;
    named.replace_extension(fs::path(std::string(extension)));
    return named;
}

void remove_unfinished_siblings(const fs::path& image) {
    for (const std::string_view extension : IMAGE_EXTENSIONS) {
        fs::path sibling = image;
        sibling.replace_extension(fs::path(std::string(extension)));
        std::error_code error;
        if (sibling != image && fs::is_regular_file(fs::symlink_status(sibling, error)) &&
            !is_whole_image_file(sibling)) {
            fs::remove(sibling, error);
        }
    }
}

bool looks_like_image(std::string_view bytes) {
    return format_of(bytes) != ImageFormat::None;
}

bool is_whole_image(std::string_view bytes) {
    const std::string_view tail =
        bytes.substr(bytes.size() - std::min(bytes.size(), END_MARKER_WINDOW));
    return ends_whole(format_of(bytes), bytes.size(), tail);
}

bool is_whole_image_file(const fs::path& path) {
    std::error_code error;
    if (!fs::is_regular_file(path, error)) {
        return false;
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return false;
    }
    std::string head(SVG_SCAN_LIMIT, '\0');
    file.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<std::size_t>(file.gcount()));
    file.clear();

    file.seekg(0, std::ios::end);
    const std::streamoff size = file.tellg();
    if (size < 0) {
        return false;
    }
    const std::streamoff tail_length =
        std::min<std::streamoff>(size, static_cast<std::streamoff>(END_MARKER_WINDOW));
    std::string tail(static_cast<std::size_t>(tail_length), '\0');
    file.seekg(size - tail_length);
    file.read(tail.data(), tail_length);
    if (file.gcount() != tail_length) {
        return false;
    }
    return ends_whole(format_of(head), static_cast<std::uintmax_t>(size), tail);
}

}  // namespace orvanta
