/*
 * Turns a Retry-After value into a wait, either from a count of seconds or from an IMF-fixdate
 * measured against a given now. The result always lies between zero and RETRY_AFTER_CEILING.
 * retry_after_of applies this to an answer using the current system time; any other form,
 * including other date formats, yields no value.
 */
#include "core/net/retry_after.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace orvanta {

namespace {

using std::chrono::seconds;

constexpr std::array<std::string_view, 7> DAY_NAMES = {"Mon", "Tue", "Wed", "Thu",
                                                       "Fri", "Sat", "Sun"};
constexpr std::array<std::string_view, 12> MONTH_NAMES = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// Only space and tab count as blanks here.
std::string_view trim_blanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return text;
}

std::optional<seconds> parse_delay(std::string_view text) {
    if (text.empty() || !std::all_of(text.begin(), text.end(), is_digit)) {
        return std::nullopt;
    }
    std::int64_t value = 0;
    for (const char c : text) {
        // Returning as soon as the running value reaches the ceiling keeps a digit string of any
        // length from overflowing int64; "99999999999999999999999" simply gives the ceiling.
        value = value * 10 + (c - '0');
        if (value >= RETRY_AFTER_CEILING.count()) {
            return RETRY_AFTER_CEILING;
        }
    }
    return seconds(value);
}

// Exactly `count` digits at `pos` of `text`, as a number.
std::optional<int> digits_at(std::string_view text, std::size_t pos, std::size_t count) {
    // The bounds are checked first, so a text that is too short is never read past its end.
    if (pos + count > text.size()) {
        return std::nullopt;
    }
    int value = 0;
    for (std::size_t i = pos; i < pos + count; ++i) {
        if (!is_digit(text[i])) {
            return std::nullopt;
        }
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

// "Sun, 06 Nov 1994 08:49:37 GMT": fixed width, names case-sensitive.
std::optional<std::chrono::sys_seconds> parse_imf_fixdate(std::string_view text) {
    // The fields sit at fixed positions: day name 0–2, day 5–6, month 8–10, year 12–15, hour
    // 17–18, minute 20–21, second 23–24. Every separator is checked before any digits are read.
    constexpr std::size_t LENGTH = 29;
    if (text.size() != LENGTH || text.substr(3, 2) != ", " || text[7] != ' ' || text[11] != ' ' ||
        text[16] != ' ' || text[19] != ':' || text[22] != ':' || text.substr(25) != " GMT") {
        return std::nullopt;
    }
    // The day name must be one of the seven, but it is not compared with the date.
    if (std::find(DAY_NAMES.begin(), DAY_NAMES.end(), text.substr(0, 3)) == DAY_NAMES.end()) {
        return std::nullopt;
    }
    const auto month = std::find(MONTH_NAMES.begin(), MONTH_NAMES.end(), text.substr(8, 3));
    const auto day = digits_at(text, 5, 2);
    const auto year = digits_at(text, 12, 4);
    const auto hour = digits_at(text, 17, 2);
    const auto minute = digits_at(text, 20, 2);
    const auto second = digits_at(text, 23, 2);
    // A second of 60 passes for a leap second; because it is added as seconds, it lands on the
    // next minute.
    if (month == MONTH_NAMES.end() || !day || !year || !hour || !minute || !second || *hour > 23 ||
        *minute > 59 || *second > 60) {
        return std::nullopt;
    }
    // The month's index plus one gives its number, so "Nov", at index 10, becomes month 11.
    const std::chrono::year_month_day date{
        std::chrono::year(*year),
        std::chrono::month(static_cast<unsigned>(month - MONTH_NAMES.begin() + 1)),
        std::chrono::day(static_cast<unsigned>(*day))};
    // This rejects days that do not exist in their month, such as 31 Feb or 29 Feb 2023, and day
    // 00.
    if (!date.ok()) {
        return std::nullopt;
    }
    return std::chrono::sys_days(date) + std::chrono::hours(*hour) + std::chrono::minutes(*minute) +
           seconds(*second);
}

}  // namespace

std::optional<seconds> parse_retry_after(std::string_view value,
                                         std::chrono::system_clock::time_point now) {
    const std::string_view text = trim_blanks(value);
    if (const auto delay = parse_delay(text)) {
        return delay;
    }
    const auto date = parse_imf_fixdate(text);
    if (!date) {
        return std::nullopt;
    }
    // Rounding up makes a date 0.3 s ahead wait 1 s instead of 0; a date already past clamps to 0.
    const auto remaining = std::chrono::ceil<seconds>(*date - now);
    return std::clamp(remaining, seconds(0), RETRY_AFTER_CEILING);
}

std::optional<seconds> retry_after_of(const HttpResponse& response) {
    // With no header there is no delay.
    if (!response.retry_after) {
        return std::nullopt;
    }
    return parse_retry_after(*response.retry_after, std::chrono::system_clock::now());
}

}  // namespace orvanta
