#include "core/pack/project_service.h"

#include <array>

#include "core/text/unicode.h"

namespace orvanta {

namespace {

constexpr std::string_view _INVALID_CHARS = "<>:\"/\\|?*";
// Longer names run into path length limits once the pack folder and image names are added.
constexpr std::size_t MAX_FOLDER_CODE_POINTS = 100;
// Device names on Windows: a folder called so, with or without an extension, cannot be made.
constexpr std::array<std::string_view, 22> RESERVED_NAMES = {
    "CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7",
    "COM8", "COM9", "LPT1", "LPT2", "LPT3", "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9"};

// The C0 controls and DEL: single bytes in UTF-8, never part of another character.
bool is_control(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
}

bool equals_ascii_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto upper = [](char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; };
        if (upper(a[i]) != upper(b[i])) {
            return false;
        }
    }
    return true;
}

// Windows drops dots and spaces at the end of a name, so a folder so named is not the one
// asked for.
std::string_view without_trailing_dots_and_spaces(std::string_view name) {
    for (;;) {
        name = unicode::trim_end(name);
        if (name.empty() || name.back() != '.') {
            return name;
        }
        while (!name.empty() && name.back() == '.') {
            name.remove_suffix(1);
        }
    }
}

std::string cut_to_limit(std::string_view name) {
    return std::string(
        without_trailing_dots_and_spaces(unicode::take_code_points(name, MAX_FOLDER_CODE_POINTS)));
}

// "CON" -> "CON_", "con.txt" -> "con_.txt": the device name is what comes before the first
// dot, and spaces after it do not keep it from being one.
std::string unreserved(std::string_view name) {
    const std::string_view stem = unicode::trim_end(name.substr(0, name.find('.')));
    for (const std::string_view reserved : RESERVED_NAMES) {
        if (equals_ascii_ignoring_case(stem, reserved)) {
            return std::string(stem) + "_" + std::string(name.substr(stem.size()));
        }
    }
    return std::string(name);
}

}  // namespace

std::string resolve_project_name(std::string_view project_name) {
    const std::string_view trimmed = unicode::trim(project_name);
    return trimmed.empty() ? std::string(DEFAULT_PROJECT_NAME) : std::string(trimmed);
}

std::string sanitize_project_folder(std::string_view project_name) {
    std::string name;
    for (const char c : resolve_project_name(project_name)) {
        if (_INVALID_CHARS.find(c) == std::string_view::npos && !is_control(c)) {
            name.push_back(c);
        }
    }
    std::string folder = cut_to_limit(unicode::trim(name));
    // The mark may take the name one past the limit; the cut then keeps the mark.
    folder = cut_to_limit(unreserved(folder));
    return folder.empty() ? std::string(DEFAULT_PROJECT_NAME) : folder;
}

}  // namespace orvanta
