/*
 * Checks parse_retry_after, which turns a Retry-After value into a wait in whole seconds, measured
 * against a fixed "now". It accepts only plain digits or a date of the exact form "Sun, 06 Nov
 * 1994 08:49:37 GMT". Dates in the past give zero, and long waits are capped at
 * RETRY_AFTER_CEILING. retry_after_of applies this to the header field of an HttpResponse.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <ostream>
#include <string>

#include "core/net/retry_after.h"

namespace orvanta {
namespace {

using namespace std::chrono;

// Sun, 06 Nov 1994 08:49:37 GMT, and half a second.
const system_clock::time_point NOW = sys_days(year(1994) / November / 6) + 8h + 49min + 37s + 500ms;

struct RetryAfterCase {
    const char* name;
    std::string value;
    std::optional<seconds> expected;
};

// Readable test names in reports.
void PrintTo(const RetryAfterCase& c, std::ostream* os) {
    *os << c.name;
}

class RetryAfterValues : public testing::TestWithParam<RetryAfterCase> {};

TEST_P(RetryAfterValues, AreReadAsAPause) {
    // Each case is parsed against the same fixed NOW.
    EXPECT_EQ(parse_retry_after(GetParam().value, NOW), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, RetryAfterValues,
    testing::Values(
        RetryAfterCase{"Seconds", "120", seconds(120)}, RetryAfterCase{"Zero", "0", seconds(0)},
        RetryAfterCase{"LeadingZeros", "007", seconds(7)},
        RetryAfterCase{"BlanksAround", " \t5 ", seconds(5)},
        RetryAfterCase{"HugeIsCapped", "99999999999999999999999999", RETRY_AFTER_CEILING},
        RetryAfterCase{"JustOverADayIsCapped", "86401", RETRY_AFTER_CEILING},
        // Counted from now and rounded up, so the wait is never shorter than asked.
        RetryAfterCase{"DateAhead", "Sun, 06 Nov 1994 08:51:07 GMT", seconds(90)},
        RetryAfterCase{"DateNextYear", "Mon, 06 Nov 1995 08:49:37 GMT", RETRY_AFTER_CEILING},
        RetryAfterCase{"DateInThePast", "Sat, 05 Nov 1994 08:49:37 GMT", seconds(0)},
        RetryAfterCase{"DateOnLeapDay", "Thu, 29 Feb 1996 00:00:00 GMT", RETRY_AFTER_CEILING},
        RetryAfterCase{"Negative", "-5", std::nullopt},
        RetryAfterCase{"Signed", "+5", std::nullopt},
        RetryAfterCase{"Fraction", "1.5", std::nullopt}, RetryAfterCase{"Empty", "", std::nullopt},
        RetryAfterCase{"Words", "soon", std::nullopt},
        RetryAfterCase{"NumberWithUnit", "30s", std::nullopt},
        RetryAfterCase{"ObsoleteDateForm", "Sunday, 06-Nov-94 08:49:37 GMT", std::nullopt},
        RetryAfterCase{"AsctimeForm", "Sun Nov  6 08:49:37 1994", std::nullopt},
        RetryAfterCase{"OtherZone", "Sun, 06 Nov 1994 08:49:37 UTC", std::nullopt},
        RetryAfterCase{"NoSuchDay", "Sun, 31 Feb 1994 08:49:37 GMT", std::nullopt},
        RetryAfterCase{"NotALeapYear", "Tue, 29 Feb 1994 08:49:37 GMT", std::nullopt},
        RetryAfterCase{"HourOutOfRange", "Sun, 06 Nov 1994 24:00:00 GMT", std::nullopt},
        RetryAfterCase{"LowerCaseMonth", "Sun, 06 nov 1994 08:49:37 GMT", std::nullopt},
        RetryAfterCase{"UnknownDayName", "Xyz, 06 Nov 1994 08:49:37 GMT", std::nullopt}),
    [](const testing::TestParamInfo<RetryAfterCase>& info) { return info.param.name; });

// An answer with no Retry-After value gives no pause. "42" in the third field gives 42 s.
TEST(RetryAfterOfAnAnswer, IsNothingWithoutTheHeader) {
    EXPECT_EQ(retry_after_of(HttpResponse{429, ""}), std::nullopt);
    EXPECT_EQ(retry_after_of(HttpResponse{429, "", "42"}), seconds(42));
}

}  // namespace
}  // namespace orvanta
