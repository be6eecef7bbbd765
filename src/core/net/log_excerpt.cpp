#include "core/net/log_excerpt.h"

#include <algorithm>

#include "core/text/unicode.h"

namespace orvanta {

std::string log_excerpt(std::string_view body, std::size_t limit) {
    // Only the part that can be shown is converted, so a huge body is not copied whole; the
    // few bytes beyond the limit complete a code point that the limit would split.
    constexpr std::size_t LONGEST_CODE_POINT = 4;
    const std::string_view head = body.substr(0, limit + LONGEST_CODE_POINT);
    std::string text = unicode::replace_invalid_utf8(head);
    if (text.size() <= limit && head.size() == body.size()) {
        return text;
    }
    std::size_t cut = std::min(limit, text.size());
    // Back to the first byte of the code point that would be split.
    while (cut > 0 && cut < text.size() && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) {
        --cut;
    }
    text.resize(cut);
    return text + "\xe2\x80\xa6 (" + std::to_string(body.size()) + " bytes in all)";
}

}  // namespace orvanta
