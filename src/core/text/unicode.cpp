/*
 * Provides UTF-8 helpers built on one validator, valid_sequence_length. It accepts only
 * well-formed sequences, with no overlong forms, no surrogates and nothing beyond U+10FFFF.
 * next_code_point decodes one code point and always advances, giving U+FFFD and a one-byte step on
 * invalid input. The trimming, collapsing and counting functions walk text with it, so invalid
 * bytes are kept and counted one at a time. Whitespace outside ASCII is decided by ICU's
 * White_Space property, and lowercasing is done by ICU with the root locale.
 */
#include "core/text/unicode.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <vector>

namespace orvanta::unicode {

namespace {

constexpr char32_t REPLACEMENT = 0xFFFD;

// Length of a well-formed UTF-8 sequence at `pos`, or 0 when the bytes there are not one.
std::size_t valid_sequence_length(std::string_view text, std::size_t pos) {
    // Reads text[pos] unchecked, so pos must be below text.size(). Lead bytes 0x80–0xC1 and
    // 0xF5–0xFF never start a valid sequence. For example, E2 82 AC gives 3.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(pos);
    const std::size_t left = text.size() - pos;
    if (lead < 0x80) {
        return 1;
    }
    const auto cont = [&](std::size_t i) { return (byte(i) & 0xC0) == 0x80; };
    if (lead >= 0xC2 && lead <= 0xDF) {
        return left >= 2 && cont(pos + 1) ? 2 : 0;
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        if (left < 3 || !cont(pos + 1) || !cont(pos + 2)) {
            return 0;
        }
        const unsigned char second = byte(pos + 1);
        if (lead == 0xE0 && second < 0xA0) {
            return 0;  // overlong
        }
        if (lead == 0xED && second >= 0xA0) {
            return 0;  // surrogate
        }
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        if (left < 4 || !cont(pos + 1) || !cont(pos + 2) || !cont(pos + 3)) {
            return 0;
        }
        const unsigned char second = byte(pos + 1);
        if (lead == 0xF0 && second < 0x90) {
            return 0;  // overlong
        }
        if (lead == 0xF4 && second >= 0x90) {
            return 0;  // beyond U+10FFFF
        }
        return 4;
    }
    return 0;
}

}  // namespace

// An empty text is valid; any non-ASCII byte must start a well-formed sequence.
bool is_valid_utf8(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        if (static_cast<unsigned char>(text[pos]) < 0x80) {
            ++pos;
            continue;
        }
        const std::size_t length = valid_sequence_length(text, pos);
        if (length == 0) {
            return false;
        }
        pos += length;
    }
    return true;
}

// Example: E2 82 AC decodes to (0x2 << 12) | (0x02 << 6) | 0x2C = 0x20AC. pos must be below
// text.size().
char32_t next_code_point(std::string_view text, std::size_t& pos) {
    const std::size_t length = valid_sequence_length(text, pos);
    const auto byte = [&](std::size_t i) {
        return static_cast<char32_t>(static_cast<unsigned char>(text[i]));
    };
    char32_t cp = REPLACEMENT;
    switch (length) {
        case 1:
            cp = byte(pos);
            break;
        case 2:
            cp = ((byte(pos) & 0x1F) << 6) | (byte(pos + 1) & 0x3F);
            break;
        case 3:
            cp =
                ((byte(pos) & 0x0F) << 12) | ((byte(pos + 1) & 0x3F) << 6) | (byte(pos + 2) & 0x3F);
            break;
        case 4:
            cp = ((byte(pos) & 0x07) << 18) | ((byte(pos + 1) & 0x3F) << 12) |
                 ((byte(pos + 2) & 0x3F) << 6) | (byte(pos + 3) & 0x3F);
            break;
        default:
            break;
    }
    // An invalid byte advances by one, so loops over the text always make progress and resume at
    // the next byte.
    pos += length == 0 ? 1 : length;
    return cp;
}

void append_utf8(std::string& out, char32_t cp) {
    // Out-of-range values and surrogates become U+FFFD so the output stays valid UTF-8. Example:
    // 0xE9 gives C3 A9.
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        cp = REPLACEMENT;
    }
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

bool is_whitespace(char32_t cp) {
    // ASCII fast path; the rest asks ICU for the White_Space property.
    if (cp < 0x80) {
        return cp == ' ' || (cp >= 0x09 && cp <= 0x0D);
    }
    return u_isUWhiteSpace(static_cast<UChar32>(cp)) != 0;
}

// Returns the length of the run in bytes, not code points.
std::size_t whitespace_run(std::string_view text, std::size_t pos) {
    const std::size_t start = pos;
    while (pos < text.size()) {
        std::size_t next = pos;
        if (!is_whitespace(next_code_point(text, next))) {
            break;
        }
        pos = next;
    }
    return pos - start;
}

std::string_view trim_start(std::string_view text) {
    return text.substr(whitespace_run(text, 0));
}

std::string_view trim_end(std::string_view text) {
    std::size_t end = text.size();
    while (end > 0) {
        // Step back to the first byte of the last code point, then decode it forward.
        std::size_t start = end - 1;
        // A UTF-8 sequence has at most three continuation bytes, so the step back stops after
        // three.
        while (start > 0 && end - start < 4 &&
               (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) {
            --start;
        }
        std::size_t pos = start;
        const char32_t cp = next_code_point(text, pos);
        if (pos != end) {
            // Not one well-formed sequence: a stray byte, never whitespace.
            break;
        }
        if (!is_whitespace(cp)) {
            break;
        }
        // Example: for "a" followed by E3 80 80 (U+3000, a White_Space character), start walks
        // back from 3 to 1, the three bytes decode exactly up to end, and end becomes 1.
        end = start;
    }
    return text.substr(0, end);
}

std::string_view trim(std::string_view text) {
    return trim_end(trim_start(text));
}

std::string collapse_whitespace(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    bool pending_space = false;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t start = pos;
        const char32_t cp = next_code_point(text, pos);
        if (is_whitespace(cp)) {
            // Whitespace only sets a pending space, and only after some output, so leading and
            // trailing runs vanish and each inner run becomes one space: "  a \t b  " gives "a b".
            pending_space = !out.empty();
            continue;
        }
        if (pending_space) {
            out.push_back(' ');
            pending_space = false;
        }
        // Copies the original bytes, so an invalid byte passes through unchanged rather than as
        // U+FFFD.
        out.append(text.substr(start, pos - start));
    }
    return out;
}

// Each invalid byte counts as one code point.
std::size_t code_point_length(std::string_view text) {
    std::size_t count = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        next_code_point(text, pos);
        ++count;
    }
    return count;
}

std::string_view take_code_points(std::string_view text, std::size_t count) {
    std::size_t pos = 0;
    // Stops at a code-point boundary, so a valid multibyte sequence is never cut. A text with
    // fewer than count code points is returned whole.
    for (std::size_t taken = 0; taken < count && pos < text.size(); ++taken) {
        next_code_point(text, pos);
    }
    return text.substr(0, pos);
}

std::string to_lower(std::string_view text) {
    // ICU gets repaired input, and any ICU failure returns this repaired text.
    const std::string valid = replace_invalid_utf8(text);
    UErrorCode status = U_ZERO_ERROR;
    int32_t utf16_length = 0;
    // Each ICU call runs twice: first with no buffer to learn the length, which sets an overflow
    // status that is then cleared, then into a buffer of that length plus one for the terminator.
    u_strFromUTF8(nullptr, 0, &utf16_length, valid.data(), static_cast<int32_t>(valid.size()),
                  &status);
    status = U_ZERO_ERROR;
    std::vector<UChar> utf16(static_cast<std::size_t>(utf16_length) + 1);
    u_strFromUTF8(utf16.data(), static_cast<int32_t>(utf16.size()), &utf16_length, valid.data(),
                  static_cast<int32_t>(valid.size()), &status);
    if (U_FAILURE(status)) {
        return valid;
    }
    status = U_ZERO_ERROR;
    // The empty locale name selects root lowercasing, with no language-specific rules.
    const int32_t lower_length = u_strToLower(nullptr, 0, utf16.data(), utf16_length, "", &status);
    status = U_ZERO_ERROR;
    std::vector<UChar> lower(static_cast<std::size_t>(lower_length) + 1);
    u_strToLower(lower.data(), static_cast<int32_t>(lower.size()), utf16.data(), utf16_length, "",
                 &status);
    if (U_FAILURE(status)) {
        return valid;
    }
    status = U_ZERO_ERROR;
    int32_t utf8_length = 0;
    u_strToUTF8(nullptr, 0, &utf8_length, lower.data(), lower_length, &status);
    status = U_ZERO_ERROR;
    std::string out(static_cast<std::size_t>(utf8_length), '\0');
    u_strToUTF8(out.data(), utf8_length + 1 > 0 ? utf8_length : 0, &utf8_length, lower.data(),
                lower_length, &status);
    // out holds exactly the converted bytes with no room for a terminator, so ICU's not-terminated
    // warning is expected and accepted.
    if (U_FAILURE(status) && status != U_STRING_NOT_TERMINATED_WARNING) {
        return valid;
    }
    return out;
}

std::string replace_invalid_utf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t length = valid_sequence_length(text, pos);
        if (length == 0) {
            // Each invalid byte becomes one '?': C3 followed by "(" gives "?(" because C3 needs a
            // continuation byte after it.
            out.push_back('?');
            ++pos;
        } else {
            out.append(text.substr(pos, length));
            pos += length;
        }
    }
    return out;
}

}  // namespace orvanta::unicode
