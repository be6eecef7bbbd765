// The window's batch choices in settings.json: background, format and quality, and how many
// requests are in flight. A value a hand edit or another version left there that this version
// cannot use loads as its default, each on its own.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_settings_fixture.h"

namespace orvanta {
namespace {

using test::SettingsTest;

TEST_F(SettingsTest, ImageOutputAndParallelRequestsStartAtTheirDefaultsAndRoundTrip) {
    auto& s = settings();
    EXPECT_EQ(s.load_image_output(), ImageOutputOptions{});
    EXPECT_TRUE(s.load_image_output().is_default());
    EXPECT_EQ(s.load_parallel_requests(), 1);
    EXPECT_FALSE(std::filesystem::exists(config_file())) << "loads never create the file";

    s.save_ai_provider("OpenAI");
    s.save_image_output({"transparent", "webp", "high"});
    s.save_parallel_requests(4);
    EXPECT_EQ(s.load_image_output(), (ImageOutputOptions{"transparent", "webp", "high"}));
    EXPECT_EQ(s.load_parallel_requests(), 4);
    EXPECT_EQ(settings_bytes(),
              "{\n"
              "  \"ai_provider\": \"OpenAI\",\n"
              "  \"image_output\": {\n"
              "    \"background\": \"transparent\",\n"
              "    \"format\": \"webp\",\n"
              "    \"quality\": \"high\"\n"
              "  },\n"
              "  \"parallel_requests\": 4\n"
              "}");

    // Back at the defaults, and a save of a count outside the range keeps to it.
    s.save_image_output({});
    s.save_parallel_requests(0);
    EXPECT_TRUE(s.load_image_output().is_default());
    EXPECT_EQ(s.load_parallel_requests(), 1);
    s.save_parallel_requests(99);
    EXPECT_EQ(s.load_parallel_requests(), MAX_SAVED_PARALLEL_REQUESTS);
    EXPECT_EQ(s.load_ai_provider(), "OpenAI");
}

TEST_F(SettingsTest, EachImageOptionThatCannotBeUsedLoadsAsItsDefaultAlone) {
    struct Case {
        const char* stored;
        ImageOutputOptions loaded;
    };
    const std::vector<Case> cases = {
        {R"({"image_output": {"background": "opaque", "format": "jpeg", "quality": "low"}})",
         {"opaque", "jpeg", "low"}},
        {R"({"image_output": {"format": "webp"}})", {"auto", "webp", "auto"}},
        {R"({"image_output": {"background": "TRANSPARENT", "format": "webp"}})",
         {"auto", "webp", "auto"}},
        {R"({"image_output": {"background": "opaque", "format": "gif", "quality": "ultra"}})",
         {"opaque", "png", "auto"}},
        {R"({"image_output": {"background": 1, "format": null, "quality": ["high"]}})", {}},
        {R"({"image_output": {"background": " transparent", "quality": "high "}})", {}},
        {R"({"image_output": "transparent"})", {}},
        {R"({"image_output": ["transparent", "webp", "high"]})", {}},
        {R"({"image_output": null})", {}},
        // Each value is one the services know; that they refuse the pair is told where the
        // options would be used, not hidden by the load.
        {R"({"image_output": {"background": "transparent", "format": "jpeg"}})",
         {"transparent", "jpeg", "auto"}},
    };
    for (const Case& c : cases) {
        put_settings(c.stored);
        EXPECT_EQ(settings().load_image_output(), c.loaded) << c.stored;
    }
}

TEST_F(SettingsTest, ParallelRequestsOutsideOneToEightLoadAsOne) {
    struct Case {
        const char* stored;
        int loaded;
    };
    const std::vector<Case> cases = {
        {R"({"parallel_requests": 1})", 1},
        {R"({"parallel_requests": 8})", 8},
        {R"({"parallel_requests": 3})", 3},
        {R"({"parallel_requests": 0})", 1},
        {R"({"parallel_requests": -4})", 1},
        {R"({"parallel_requests": 9})", 1},
        {R"({"parallel_requests": 16})", 1},
        {R"({"parallel_requests": 2.5})", 1},
        {R"({"parallel_requests": 4.0})", 1},
        {R"({"parallel_requests": "4"})", 1},
        {R"({"parallel_requests": true})", 1},
        {R"({"parallel_requests": null})", 1},
        {R"({"parallel_requests": 18446744073709551615})", 1},
    };
    for (const Case& c : cases) {
        put_settings(c.stored);
        EXPECT_EQ(settings().load_parallel_requests(), c.loaded) << c.stored;
    }
}

}  // namespace
}  // namespace orvanta
