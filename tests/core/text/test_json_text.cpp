/*
 * Checks dumps_json in its indented and single-line forms and loads_json's parsing: members stay
 * in insertion order, a repeated key keeps its first place with its last value, non-finite
 * literals are accepted, malformed text and very deep nesting raise JsonSyntaxError, and text
 * written by dumps_json parses back to an equal value.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "core/text/json_text.h"

namespace orvanta {
namespace {

TEST(DumpsJson, IndentedAndSingleLineForms) {
    struct Case {
        Json value;
        std::optional<int> indent;
        std::string expected;
    };
    // Keys inserted as b, a, e must come out in that order, not sorted.
    Json ordered = Json::object();
    ordered["b"] = 1;
    ordered["a"] = Json::array({true, nullptr, 2.5});
    ordered["e"] = Json::object();
    const std::vector<Case> cases{
        {Json{{"name", "Café"}}, 2, "{\n  \"name\": \"Café\"\n}"},
        {Json::object(), 2, "{}"},
        {Json::array(), 2, "[]"},
        {ordered, 2,
         "{\n  \"b\": 1,\n  \"a\": [\n    true,\n    null,\n    2.5\n  ],\n  \"e\": {}\n}"},
        {ordered, std::nullopt, "{\"b\": 1, \"a\": [true, null, 2.5], \"e\": {}}"},
        {Json("q\"b\\n\n\t\x01\x1f/é"), std::nullopt, "\"q\\\"b\\\\n\\n\\t\\u0001\\u001f/é\""},
        {Json(-3), 2, "-3"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(dumps_json(c.value, c.indent), c.expected);
    }
}

// The surrogate pair escape must combine into one four-byte UTF-8 character after é; surrounding
// whitespace and line breaks are allowed.
TEST(LoadsJson, ParsesStandardJsonKeepingMemberOrder) {
    const Json value = loads_json(
        " \n{\"z\": 1, \"a\": [1.5, -2, \"\\u00e9\\ud83d\\ude80\"], \"n\": null, \"z\": 3} \t");
    ASSERT_TRUE(value.is_object());
    std::vector<std::string> keys;
    for (const auto& item : value.items()) {
        keys.push_back(item.key());
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"z", "a", "n"}));
    EXPECT_EQ(value["z"], 3);  // last value wins, first position kept
    EXPECT_DOUBLE_EQ(value["a"][0].get<double>(), 1.5);
    EXPECT_EQ(value["a"][1].get<int>(), -2);
    EXPECT_EQ(value["a"][2].get<std::string>(), "é🚀");
    EXPECT_TRUE(value["n"].is_null());
}

// NaN and the Infinity words are accepted as numbers, and 1e400 overflows a double to infinity
// instead of failing.
TEST(LoadsJson, AcceptsNonFiniteLiterals) {
    const Json value = loads_json("[NaN, Infinity, -Infinity, 1e400]");
    EXPECT_TRUE(std::isnan(value[0].get<double>()));
    EXPECT_TRUE(std::isinf(value[1].get<double>()) && value[1].get<double>() > 0);
    EXPECT_TRUE(std::isinf(value[2].get<double>()) && value[2].get<double>() < 0);
    EXPECT_TRUE(std::isinf(value[3].get<double>()));
}

// Among the rejects are a leading UTF-8 byte order mark, a leading zero, a trailing dot, a raw tab
// inside a string, an unknown escape, unquoted keys, trailing commas and two top-level values.
TEST(LoadsJson, RejectsMalformedText) {
    for (const std::string text :
         {"", "   ", "\xEF\xBB\xBF{}", "{", "{\"a\" 1}", "{\"a\": 1,}", "[1 2]", "{} {}", "'a'",
          "01", "1.", "-", "\"tab\there\"", "\"\\x\"", "nul", "{a: 1}", "[1,]"}) {
        EXPECT_THROW(loads_json(text), JsonSyntaxError) << text;
    }
    // 100000 nested brackets must also be reported as a syntax error.
    EXPECT_THROW(loads_json(std::string(100000, '[')), JsonSyntaxError);
}

// Both the indented and the single-line output must parse back to a value equal to the original.
TEST(LoadsJson, RoundTripsWhatDumpsJsonWrites) {
    Json value = Json::object();
    value["text"] = "line\nbreak \"quoted\" \\ é";
    value["list"] = Json::array({1, 2.25, false, nullptr, Json::object()});
    EXPECT_EQ(loads_json(dumps_json(value, 2)), value);
    EXPECT_EQ(loads_json(dumps_json(value)), value);
}

}  // namespace
}  // namespace orvanta
