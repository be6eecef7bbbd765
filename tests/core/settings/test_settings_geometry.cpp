/*
 * Tests how window placement is read from and written to settings.json. json_to_whole_number turns
 * a JSON value into an int coordinate, and json_is_set decides maximized by the truth of any JSON
 * value. load_window_geometry returns a WindowGeometry only when all four coordinates convert and
 * width and height come out positive. save_window_geometry writes the whole object in a fixed key
 * order, keeping the member's place in the file.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/settings/window_geometry.h"
#include "core/text/json_text.h"
#include "core/text/json_values.h"
#include "test_settings_fixture.h"

namespace orvanta {
namespace {

using test::SettingsTest;

// Fractions truncate toward zero: "800.7" gives 800, "-2.9" gives -2 and "-0.5" gives 0. Booleans
// give 1 or 0. Strings may carry surrounding whitespace and one leading + sign, and "007" reads as
// decimal 7. Fractions, units, hex and empty strings give no number.
TEST(WindowGeometryRecord, CoordinatesConvertLeniently) {
    struct Case {
        const char* json;
        std::optional<int> number;
    };
    // 2147483647 is the largest int and is accepted, while one more is rejected, as is 1e12 even
    // though it is whole.
    for (const auto& c : std::vector<Case>{
             {"1200", 1200},
             {"-8", -8},
             {"0", 0},
             {"800.7", 800},
             {"2.9", 2},
             {"-2.9", -2},
             {"-0.5", 0},
             {"1e3", 1000},
             {"true", 1},
             {"false", 0},
             {"\"1200\"", 1200},
             {"\"  -15 \"", -15},
             {"\"+42\"", 42},
             {"\"\\t7\\n\"", 7},
             {"\"007\"", 7},
             {"\"1.5\"", std::nullopt},
             {"\"12px\"", std::nullopt},
             {"\"\"", std::nullopt},
             {"\"  \"", std::nullopt},
             {"\"+\"", std::nullopt},
             {"\"+-3\"", std::nullopt},
             {"\"- 3\"", std::nullopt},
             {"\"0x10\"", std::nullopt},
             {"null", std::nullopt},
             {"[1]", std::nullopt},
             {"{}", std::nullopt},
             {"NaN", std::nullopt},
             {"Infinity", std::nullopt},
             {"-Infinity", std::nullopt},
             // Beyond what a pixel coordinate can be.
             {"2147483647", 2147483647},
             {"2147483648", std::nullopt},
             {"-2147483649", std::nullopt},
             {"18446744073709551615", std::nullopt},
             {"1e12", std::nullopt},
             {"\"99999999999\"", std::nullopt},
         }) {
        EXPECT_EQ(json_to_whole_number(loads_json(c.json)), c.number) << c.json;
    }
}

// Any non-zero number including NaN, any non-empty string even "false" or "0", and any non-empty
// array or object count as set.
TEST(WindowGeometryRecord, TruthOfMaximized) {
    for (const char* json : {"true", "1", "-1", "0.5", "\"no\"", "\"false\"", "\"0\"", "[0]",
                             "{\"a\": null}", "NaN"}) {
        EXPECT_TRUE(json_is_set(loads_json(json))) << json;
    }
    // false, null, zero of either sign, and an empty string, array or object count as not set.
    for (const char* json : {"false", "null", "0", "0.0", "-0.0", "\"\"", "[]", "{}"}) {
        EXPECT_FALSE(json_is_set(loads_json(json))) << json;
    }
}

// Member order and extra keys do not matter, and maximized "no" is true because the string is
// non-empty. Width 0.9 truncates to 0 and is refused, height true becomes 1, and a missing, null
// or non-numeric coordinate gives no placement.
TEST_F(SettingsTest, SavedPlacementLoadsOnlyWhenUsable) {
    struct Case {
        std::string geometry;
        std::optional<WindowGeometry> loaded;
    };
    for (const auto& c : std::vector<Case>{
             {R"({"width": "1200", "height": 800.7, "x": 0, "y": 0})", {{1200, 800, 0, 0, false}}},
             {R"({"width": 1024, "height": 768, "x": -8, "y": -30, "maximized": true})",
              {{1024, 768, -8, -30, true}}},
             {R"({"width": 1, "height": true, "x": false, "y": "3"})", {{1, 1, 0, 3, false}}},
             {R"({"maximized": "no", "y": 2, "x": 1, "height": 20, "width": 10})",
              {{10, 20, 1, 2, true}}},
             {R"({"width": 10, "height": 20, "x": 1, "y": 2, "maximized": null})",
              {{10, 20, 1, 2, false}}},
             {R"({"width": 10, "height": 20, "x": 1, "y": 2, "maximized": 0})",
              {{10, 20, 1, 2, false}}},
             {R"({"width": 10, "height": 20, "x": 1, "y": 2, "extra": "ignored"})",
              {{10, 20, 1, 2, false}}},
             {R"({"width": 1200, "height": 0, "x": 0, "y": 0})", std::nullopt},
             {R"({"width": -1200, "height": 800, "x": 0, "y": 0})", std::nullopt},
             {R"({"width": 0.9, "height": 800, "x": 0, "y": 0})", std::nullopt},
             {R"({"width": 1200, "height": 800, "y": 0})", std::nullopt},
             {R"({"width": 1200, "height": 800, "x": 0, "y": null})", std::nullopt},
             {R"({"width": 1200, "height": 800, "x": "left", "y": 0})", std::nullopt},
             {R"({"width": 1200, "height": 800, "x": 0, "y": [0]})", std::nullopt},
             {R"({"width": Infinity, "height": 800, "x": 0, "y": 0})", std::nullopt},
             {R"([1200, 800, 0, 0])", std::nullopt},
             {R"("1200x800")", std::nullopt},
             {R"(null)", std::nullopt},
         }) {
        // Each case is wrapped as the window_geometry member of an otherwise empty file.
        put_settings("{\"window_geometry\": " + c.geometry + "}");
        EXPECT_EQ(settings().load_window_geometry(), c.loaded) << c.geometry;
    }
}

// The stored object, with maximized first and an extra member, is replaced whole: width, height,
// x, y, maximized in that order, extra dropped, and window_geometry stays before after.
TEST_F(SettingsTest, SavedPlacementIsWrittenWholeInFixedOrder) {
    put_settings(
        R"({"window_geometry": {"maximized": false, "width": 1, "height": 1, "x": 0, "y": 0, )"
        R"("extra": 5}, "after": 1})");
    settings().save_window_geometry(1280, 720, -8, -8, true);
    EXPECT_EQ(settings_bytes(),
              "{\n"
              "  \"window_geometry\": {\n"
              "    \"width\": 1280,\n"
              "    \"height\": 720,\n"
              "    \"x\": -8,\n"
              "    \"y\": -8,\n"
              "    \"maximized\": true\n"
              "  },\n"
              "  \"after\": 1\n"
              "}");
    EXPECT_EQ(settings().load_window_geometry(), (WindowGeometry{1280, 720, -8, -8, true}));

    // Called without the maximized argument, the saved placement loads back with maximized false,
    // replacing the earlier true.
    settings().save_window_geometry(640, 480, 5, 6);
    EXPECT_EQ(settings().load_window_geometry(), (WindowGeometry{640, 480, 5, 6, false}));
}

}  // namespace
}  // namespace orvanta
