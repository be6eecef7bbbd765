/*
 * Decodes base64 leniently and encodes it strictly. The decoder looks up each input byte in a
 * 256-entry table built at compile time. Alphabet characters map to their 6-bit value and '=' to a
 * pad marker. Other ASCII bytes map to a skip marker, so line breaks and spaces vanish, while
 * bytes from 0x80 up fail the whole decode. The encoder writes standard padded base64.
 */
#include "core/text/base64.h"

#include <array>
#include <cstdint>

namespace orvanta {

namespace {

// Every marker is above 63, so a marker anywhere in four looked-up values makes their OR 64 or
// more, which ends the fast path.
constexpr std::uint8_t SKIP = 0xFF;
constexpr std::uint8_t PAD = 0xFE;
constexpr std::uint8_t NOT_ASCII = 0xFD;

constexpr std::array<std::uint8_t, 256> make_table() {
    std::array<std::uint8_t, 256> table{};
    for (auto& entry : table) {
        entry = SKIP;
    }
    for (int i = 0x80; i < 0x100; ++i) {
        table[i] = NOT_ASCII;
    }
    constexpr std::string_view alphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (std::size_t i = 0; i < alphabet.size(); ++i) {
        table[static_cast<unsigned char>(alphabet[i])] = static_cast<std::uint8_t>(i);
    }
    table[static_cast<unsigned char>('=')] = PAD;
    return table;
}

constexpr auto TABLE = make_table();

}  // namespace

std::optional<std::string> lenient_base64_decode(std::string_view text) {
    std::string out;
    // Four characters yield at most three bytes; the extra three cover a partial group.
    out.reserve(text.size() / 4 * 3 + 3);

    std::uint32_t group = 0;  // bits of the group in progress
    int filled = 0;           // alphabet characters in the group in progress
    int pads = 0;             // pad characters seen since the group's last alphabet character
    bool closed = false;      // a group has been closed by its pad characters

    const auto* data = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    std::size_t i = 0;

    while (i < size) {
        // Fast path: whole groups of four alphabet characters in a row, taken whenever no group
        // is in progress (also after every line break of a wrapped text).
        if (filled == 0 && !closed) {
            while (i + 4 <= size) {
                const std::uint8_t a = TABLE[data[i]];
                const std::uint8_t b = TABLE[data[i + 1]];
                const std::uint8_t c = TABLE[data[i + 2]];
                const std::uint8_t d = TABLE[data[i + 3]];
                if ((a | b | c | d) >= 64) {
                    break;
                }
                // Example: "TWFu" looks up to 19, 22, 5, 46, which packs to 0x4D616E, the bytes
                // 'M', 'a', 'n'.
                const std::uint32_t bits = (std::uint32_t{a} << 18) | (std::uint32_t{b} << 12) |
                                           (std::uint32_t{c} << 6) | std::uint32_t{d};
                out.push_back(static_cast<char>(bits >> 16));
                out.push_back(static_cast<char>((bits >> 8) & 0xFF));
                out.push_back(static_cast<char>(bits & 0xFF));
                i += 4;
            }
            if (i >= size) {
                break;
            }
        }

        const std::uint8_t value = TABLE[data[i++]];
        // Checked before the closed test, so a non-ASCII byte anywhere, even after the closing
        // pads, refuses the whole text.
        if (value == NOT_ASCII) {
            return std::nullopt;
        }
        if (closed || value == SKIP) {
            // After the closing pad characters only the ASCII test still applies.
            continue;
        }
        if (value == PAD) {
            // A pad counts only once the group holds two or more characters; otherwise it is
            // ignored. When characters plus pads reach four, the partial group is flushed. Two
            // characters hold 12 bits and give one byte (group >> 4), and three hold 18 bits and
            // give two bytes. Example: "QQ==" gives 16, 16, so group 1040 and byte 65, 'A'.
            if (filled >= 2) {
                ++pads;
                if (filled + pads >= 4) {
                    if (filled == 2) {
                        out.push_back(static_cast<char>(group >> 4));
                    } else {
                        out.push_back(static_cast<char>(group >> 10));
                        out.push_back(static_cast<char>((group >> 2) & 0xFF));
                    }
                    closed = true;
                }
            }
            continue;
        }
        // An alphabet character after a pad resets the count, so in "QQ=Q" the stray pad is
        // ignored and the group continues.
        pads = 0;
        group = (group << 6) | value;
        if (++filled == 4) {
            out.push_back(static_cast<char>(group >> 16));
            out.push_back(static_cast<char>((group >> 8) & 0xFF));
            out.push_back(static_cast<char>(group & 0xFF));
            group = 0;
            filled = 0;
        }
    }

    // A group left with one to three characters and no closing pads refuses the text. Once a group
    // is closed, anything after it except non-ASCII is dropped.
    if (!closed && filled != 0) {
        return std::nullopt;
    }
    return out;
}

std::string base64_encode(std::string_view bytes) {
    static constexpr char ALPHABET[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    text.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t at = 0;
    for (; at + 3 <= bytes.size(); at += 3) {
        const auto group = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) << 16 |
                           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1]))
                               << 8 |
                           static_cast<unsigned char>(bytes[at + 2]);
        text += ALPHABET[group >> 18 & 63];
        text += ALPHABET[group >> 12 & 63];
        text += ALPHABET[group >> 6 & 63];
        text += ALPHABET[group & 63];
    }
    // One or two leftover bytes become four characters with two or one '='. Example: the single
    // byte 0x41 gives "QQ==".
    const std::size_t left = bytes.size() - at;
    if (left > 0) {
        std::uint32_t group = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at]))
                              << 16;
        if (left == 2) {
            group |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8;
        }
        text += ALPHABET[group >> 18 & 63];
        text += ALPHABET[group >> 12 & 63];
        text += left == 2 ? ALPHABET[group >> 6 & 63] : '=';
        text += '=';
    }
    return text;
}

}  // namespace orvanta
