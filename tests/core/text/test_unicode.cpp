/*
 * Checks the unicode helpers: which code points count as whitespace, trimming and collapsing by
 * that set, counting and cutting by code points instead of bytes, UTF-8 validation and repair, and
 * lower-casing beyond ASCII.
 */
#include <gtest/gtest.h>

#include "core/text/unicode.h"

namespace orvanta::unicode {
namespace {

TEST(Unicode, WhitespaceIsTheUnicodeProperty) {
    for (const char32_t cp : {U' ', U'\t', U'\n', U'\r', U'\f', U'\v', U'\u00A0', U'\u2028',
                              U'\u2029', U'\u3000', U'\u0085', U'\u202F'}) {
        // The cast makes a failure message print the code point as a number.
        EXPECT_TRUE(is_whitespace(cp)) << static_cast<unsigned>(cp);
    }
    for (const char32_t cp : {U'a', U'\u200B', U'\uFEFF', U'\0', U'_', U'\u00E9'}) {
        EXPECT_FALSE(is_whitespace(cp)) << static_cast<unsigned>(cp);
    }
}

TEST(Unicode, TrimAndCollapse) {
    EXPECT_EQ(trim("\u00A0\u2028 a b \t\r\n"), "a b");
    // U+200B is not whitespace, so trim leaves it on both ends.
    EXPECT_EQ(trim("\u200Ba\u200B"), "\u200Ba\u200B");
    EXPECT_EQ(trim(" \n\u3000"), "");
    EXPECT_EQ(trim_start("  é "), "é ");
    EXPECT_EQ(trim_end("  é\u00A0"), "  é");
    EXPECT_EQ(collapse_whitespace("  a\n\n b\u00A0\tc  "), "a b c");
}

TEST(Unicode, LengthsAndCutsCountCodePoints) {
    // Three code points from seven bytes: one, two and four.
    EXPECT_EQ(code_point_length("aé🚀"), 3u);
    EXPECT_EQ(take_code_points("aé🚀z", 3), "aé🚀");
    EXPECT_EQ(take_code_points("ab", 5), "ab");
}

TEST(Unicode, Utf8Validation) {
    EXPECT_TRUE(is_valid_utf8("plain é 🚀 \u2028"));
    for (const std::string bad :
         {"\x80", "\xC0\x80", "\xE0\x80\x80", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE2\x82"}) {
        EXPECT_FALSE(is_valid_utf8(bad));
    }
    // The literal is split so the hex escape ends at \xFF instead of taking in the b; each bad
    // byte becomes one '?', so the cut-off two-byte tail gives two.
    EXPECT_EQ(replace_invalid_utf8("a\xFF"
                                   "b\xE2\x82"),
              "a?b??");
}

TEST(Unicode, LowerCasing) {
    EXPECT_EQ(to_lower("COMPLETED"), "completed");
    EXPECT_EQ(to_lower("ÉCOLE Ærø"), "école ærø");
    EXPECT_EQ(to_lower("❌ Invalid API Key"), "❌ invalid api key");
}

}  // namespace
}  // namespace orvanta::unicode
