/*
 * Checks a lenient base64 decoder against a table of inputs and against a reference encoder. The
 * table covers what is skipped (line breaks, spaces, punctuation noise, pads that close no group),
 * what ends decoding (closing pads, after which the rest is ignored) and what fails (an unfinished
 * last group, any byte above 0x7F anywhere). The round trip feeds every length from 0 to 200,
 * plain and wrapped, so group boundaries and line breaks meet at every offset.
 */
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <random>
#include <string>

#include "core/text/base64.h"
#include "support/test_data.h"

namespace orvanta {
namespace {

// One table row; the name becomes the test's name in reports through PrintTo and the name
// generator below.
struct DecodeCase {
    const char* name;
    std::string input;
    // An empty string and nullopt differ: all-noise input decodes to no bytes, while a malformed
    // one fails.
    std::optional<std::string> expected;  // nullopt: decoding fails
};

// Readable test names in reports.
void PrintTo(const DecodeCase& c, std::ostream* os) {
    *os << c.name;
}

// Parameterised over DecodeCase; it holds no state of its own.
class LenientBase64 : public testing::TestWithParam<DecodeCase> {};

TEST_P(LenientBase64, DecodesOrFails) {
    const DecodeCase& c = GetParam();
    EXPECT_EQ(lenient_base64_decode(c.input), c.expected);
}

// A closing needs two pads after two characters or one after three: "TQ=" and "TQ" fail, "TQ=\n="
// succeeds, and a stray pad before a group, as in "=TW=Fu", is skipped. Bytes above 0x7F fail even
// after the closing pads or inside a run of whole groups.
INSTANTIATE_TEST_SUITE_P(
    Rules, LenientBase64,
    testing::Values(DecodeCase{"Empty", "", std::string()},
                    DecodeCase{"OnlyNoise", " \r\n\t-_.:", std::string()},
                    DecodeCase{"OnlyPads", "====", std::string()},
                    DecodeCase{"WholeGroup", "TWFu", std::string("Man")},
                    DecodeCase{"TwoGroups", "TWFuTWFu", std::string("ManMan")},
                    DecodeCase{"ThreeCharsOnePad", "TWE=", std::string("Ma")},
                    DecodeCase{"TwoCharsTwoPads", "TQ==", std::string("M")},
                    DecodeCase{"SpacesBetweenCharsAndPads", "T Q = =", std::string("M")},
                    DecodeCase{"LineBreaksAnywhere", "TW\nFu\r\nTW\nE=", std::string("ManMa")},
                    DecodeCase{"NoiseCharactersDiscarded", "T-W_F.u:", std::string("Man")},
                    DecodeCase{"AllBitsSet", "////", std::string("\xff\xff\xff")},
                    DecodeCase{"ZeroByte", "AA==", std::string(1, '\0')},
                    DecodeCase{"PadBeforeLastGroupSkipped", "=TW=Fu", std::string("Man")},
                    DecodeCase{"ExtraPadAfterClosingIgnored", "TWE==", std::string("Ma")},
                    DecodeCase{"TextAfterClosingPadsIgnored", "TQ==TWFu", std::string("M")},
                    DecodeCase{"PadsSplitByLineBreak", "TQ=\n=", std::string("M")},
                    DecodeCase{"LastGroupOfOne", "TWFuT", std::nullopt},
                    DecodeCase{"SingleChar", "T", std::nullopt},
                    DecodeCase{"TwoCharsWithoutPads", "TQ", std::nullopt},
                    DecodeCase{"TwoCharsWithOnePad", "TQ=", std::nullopt},
                    DecodeCase{"ThreeCharsWithoutPad", "TWE", std::nullopt},
                    DecodeCase{"NonAsciiCharacter", "TWFu\xc3\xa9", std::nullopt},
                    DecodeCase{"NonAsciiByteAfterClosingPads", "TQ==\x80", std::nullopt},
                    DecodeCase{"NonAsciiInsideFastRun", "TWFuTWFu\xffTWFu", std::nullopt}),
    [](const testing::TestParamInfo<DecodeCase>& info) { return info.param.name; });

// Every length around the group boundaries, plain and wrapped at an odd line width, so the
// whole-group fast path and the character-by-character path both meet every alignment.
TEST(LenientBase64RoundTrip, MatchesAReferenceEncoderForEveryLengthAndWrapping) {
    // A fixed seed gives the same bytes on every run, so a failing length can be reproduced.
    std::mt19937 random(7);
    for (std::size_t length = 0; length <= 200; ++length) {
        std::string bytes(length, '\0');
        for (char& byte : bytes) {
            byte = static_cast<char>(random() & 0xFF);
        }
        const std::string encoded = test::base64_encode(bytes);
        ASSERT_EQ(lenient_base64_decode(encoded), bytes) << "length " << length;

        // Width 5 is not a multiple of 4, so breaks fall inside groups at every offset; 76 is, so
        // its breaks fall between groups. Every line, the last included, ends in "\r\n".
        for (const std::size_t width : {5u, 76u}) {
            std::string wrapped;
            for (std::size_t i = 0; i < encoded.size(); i += width) {
                wrapped += encoded.substr(i, width) + "\r\n";
            }
            ASSERT_EQ(lenient_base64_decode(wrapped), bytes)
                << "length " << length << " width " << width;
        }
    }
}

}  // namespace
}  // namespace orvanta
