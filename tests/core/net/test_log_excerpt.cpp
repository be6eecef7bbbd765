/*
 * Checks log_excerpt, which shortens an answer body for a log line. Text over the byte limit is
 * cut, but never inside a UTF-8 code point, and is followed by a three-byte marker and the body's
 * full size. Invalid bytes become "?".
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "core/net/log_excerpt.h"

namespace orvanta {
namespace {

struct ExcerptCase {
    const char* name;
    std::string body;
    std::size_t limit;
    std::string expected;
};

// Readable test names in reports.
void PrintTo(const ExcerptCase& c, std::ostream* os) {
    *os << c.name;
}

class LogExcerpts : public testing::TestWithParam<ExcerptCase> {};

TEST_P(LogExcerpts, AreCutOnACodePointWithTheSize) {
    EXPECT_EQ(log_excerpt(GetParam().body, GetParam().limit), GetParam().expected);
}

const std::string EURO = "\xe2\x82\xac";  // three bytes

INSTANTIATE_TEST_SUITE_P(
    Table, LogExcerpts,
    testing::Values(ExcerptCase{"ShortIsWhole", "{\"error\": 1}", 2048, "{\"error\": 1}"},
                    ExcerptCase{"ExactlyTheLimitIsWhole", std::string(2048, 'a'), 2048,
                                std::string(2048, 'a')},
                    ExcerptCase{"OneByteOver", std::string(2049, 'a'), 2048,
                                std::string(2048, 'a') + "\xe2\x80\xa6 (2049 bytes in all)"},
                    ExcerptCase{"CodePointAcrossTheLimitIsLeftOut", "abcd" + EURO + "xyz", 5,
                                "abcd\xe2\x80\xa6 (10 bytes in all)"},
                    ExcerptCase{"CodePointEndingAtTheLimitIsKept", "ab" + EURO + "xyz", 5,
                                "ab" + EURO + "\xe2\x80\xa6 (8 bytes in all)"},
                    ExcerptCase{"InvalidBytesAreReplaced", "ok \xff", 2048, "ok ?"},
                    ExcerptCase{"EmptyIsEmpty", "", 2048, ""}),
    [](const testing::TestParamInfo<ExcerptCase>& info) { return info.param.name; });

// With no limit given, the cut falls at 2048 bytes. The body is 50 × 1024 × 1024 = 52428800 bytes.
TEST(LogExcerpt, HugeBodyGivesAShortLine) {
    const std::string body(50 * 1024 * 1024, 'z');
    const std::string excerpt = log_excerpt(body);
    EXPECT_EQ(excerpt, std::string(2048, 'z') + "\xe2\x80\xa6 (52428800 bytes in all)");
}

}  // namespace
}  // namespace orvanta
