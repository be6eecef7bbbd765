// Background, format and quality reach the request bodies of the endpoints that take them,
// only when chosen: at the defaults the bodies are exactly what they were without them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/catalogue/image_output.h"
#include "core/providers/image_output_scope.h"
#include "core/providers/openai_service.h"
#include "core/providers/openrouter_service.h"
#include "support/stand_in_server.h"
#include "support/test_data.h"

namespace orvanta {
namespace {

using test::ScriptedAnswer;
using test::StandInServer;

const std::string PNG = test::whole_png(200);

// Keys in the order items() yields them, so the comparisons below check order as well as names.
std::vector<std::string> keys_of(const Json& body) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : body.items()) {
        keys.push_back(key);
    }
    return keys;
}

// The body each endpoint received for one image with `options` in scope (null: no scope).
std::vector<Json> bodies_with(const ImageOutputOptions* options) {
    StandInServer server;
    // One base64 image answers both endpoints.
    const ScriptedAnswer image =
        ScriptedAnswer::json({{"data", {{{"b64_json", test::base64_encode(PNG)}}}}});
    server.set_default(std::string(openai_service::IMAGES_PATH), image);
    server.set_default(std::string(openrouter_service::IMAGES_PATH), image);
    // The options stay in force until the scope ends with this function, covering both calls
    // below.
    const ImageOutputScope scope(options);
    EXPECT_EQ(OpenAIService("gpt-image-2.6-flare", server.connection())
                  .generate_image("A fox", "sk-test", "1:1"),
              PNG);
    EXPECT_EQ(OpenRouterService("google/gemini-3-pro-image-preview", server.connection())
                  .generate_image("A fox", "sk-or-test", "1:1"),
              PNG);
    std::vector<Json> bodies;
    // Requests in the order sent, OpenAI first and OpenRouter second, which is how the tests index
    // them.
    for (const auto& request : server.requests()) {
        bodies.push_back(request.json());
    }
    return bodies;
}

TEST(ImageOutputRequests, ChosenOptionsAreSentAndDefaultsAddNothing) {
    const ImageOutputOptions defaults;
    // With no scope at all, the bodies give the baseline the defaults must match exactly.
    const std::vector<Json> without = bodies_with(nullptr);
    ASSERT_EQ(without.size(), 2u);
    EXPECT_EQ(bodies_with(&defaults), without);
    // The OpenAI body states the size, the OpenRouter body the aspect ratio.
    EXPECT_EQ(keys_of(without[0]), (std::vector<std::string>{"model", "prompt", "size", "n"}));
    EXPECT_EQ(keys_of(without[1]),
              (std::vector<std::string>{"model", "prompt", "aspect_ratio", "n"}));

    const struct {
        ImageOutputOptions options;
        Json added;
    } cases[] = {
        {{"transparent", "png", "auto"}, {{"background", "transparent"}}},
        {{"auto", "webp", "auto"}, {{"output_format", "webp"}}},
        {{"auto", "png", "low"}, {{"quality", "low"}}},
        {{"opaque", "jpeg", "high"},
         {{"background", "opaque"}, {"output_format", "jpeg"}, {"quality", "high"}}},
    };
    // Each case adds members only for options that differ from the defaults of auto background,
    // png format and auto quality.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.added.dump());
        const std::vector<Json> with = bodies_with(&c.options);
        ASSERT_EQ(with.size(), 2u);
        for (std::size_t endpoint = 0; endpoint < 2; ++endpoint) {
            // The baseline body plus the added members must equal what was sent, so no other
            // member may change.
            Json expected = without[endpoint];
            expected.update(c.added);
            EXPECT_EQ(with[endpoint], expected);
        }
    }
}

// image_output_fault returns a text naming the valid values, or nullopt when the options can be
// sent. A transparent background needs png or webp, and the chat endpoint refuses any option that
// is not its default.
TEST(ImageOutputRequests, WhatCannotBeAskedIsRefusedWithTheValidValues) {
    const struct {
        ImageOutputOptions options;
        ModelEndpoint endpoint;
        const char* said;
    } cases[] = {
        {{"none", "png", "auto"}, ModelEndpoint::images, "use one of auto, transparent, opaque"},
        {{"auto", "gif", "auto"}, ModelEndpoint::images, "use one of png, webp, jpeg"},
        {{"auto", "png", "ultra"}, ModelEndpoint::images, "use one of auto, low, medium, high"},
        {{"transparent", "jpeg", "auto"}, ModelEndpoint::images, "needs the png or webp format"},
        {{"auto", "png", "high"}, ModelEndpoint::chat, "chat endpoint"},
        {{"auto", "webp", "auto"}, ModelEndpoint::chat, "chat endpoint"},
    };
    for (const auto& c : cases) {
        const auto fault = image_output_fault(c.options, c.endpoint);
        ASSERT_TRUE(fault.has_value()) << c.said;
        EXPECT_NE(fault->find(c.said), std::string::npos) << *fault;
    }
    // Default options are accepted even on the chat endpoint.
    EXPECT_EQ(image_output_fault({}, ModelEndpoint::chat), std::nullopt);
    EXPECT_EQ(image_output_fault({"transparent", "webp", "medium"}, ModelEndpoint::images),
              std::nullopt);
}

}  // namespace
}  // namespace orvanta
