// The cost OpenRouter reports with each answer, read by the client on the request's thread.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/providers/exceptions.h"
#include "core/providers/openrouter_service.h"
#include "core/providers/reported_cost.h"
#include "support/log_capture.h"
#include "support/stand_in_server.h"
#include "support/test_data.h"

namespace orvanta {
namespace {

using test::ScriptedAnswer;

// Only a non-negative numeric usage.cost is recorded, and integers count as well. A cost given as
// text, a negative cost, or a usage that is not an object leaves the total empty.
TEST(OpenRouterCost, TheAnswersUsageCostIsReported) {
    const std::string b64 = test::base64_encode(test::fake_png(200));
    const Json image = {{"b64_json", b64}};
    const struct {
        const char* name;
        Json answer;
        std::optional<double> reported;
    } cases[] = {
        {"cost given", {{"data", {image}}, {"usage", {{"cost", 0.04}}}}, 0.04},
        {"integer cost", {{"data", {image}}, {"usage", {{"cost", 1}}}}, 1.0},
        {"no usage", {{"data", {image}}}, std::nullopt},
        {"cost as text", {{"data", {image}}, {"usage", {{"cost", "0.04"}}}}, std::nullopt},
        {"negative cost", {{"data", {image}}, {"usage", {{"cost", -0.5}}}}, std::nullopt},
        {"usage not an object", {{"data", {image}}, {"usage", 3}}, std::nullopt},
        // Billed although no image came of it.
        {"cost without image", {{"data", Json::array()}, {"usage", {{"cost", 0.02}}}}, 0.02},
    };
    // A fresh server and a fresh ReportedCost for each row, so totals never add up across rows.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::StandInServer server;
        server.set_default("/api/v1/images", ScriptedAnswer::json(c.answer));
        ReportedCost cost;
        {
            const test::LogCapture quiet;
            // Until this block ends, report_cost calls on this thread add to cost.
            const ReportedCostScope scope(&cost);
            // Rows with no image throw ImageGenerationError. The throw is swallowed so that their
            // cost can still be checked.
            try {
                OpenRouterService("google/gemini-2.5-flash-image", server.connection())
                    .generate_image("p", "sk-or", "1:1");
            } catch (const ImageGenerationError&) {
            }
        }
        // Presence is compared first, so a missing or unexpected cost fails even when the value
        // check is skipped.
        EXPECT_EQ(cost.total().has_value(), c.reported.has_value());
        if (c.reported && cost.total()) {
            EXPECT_DOUBLE_EQ(*cost.total(), *c.reported);
        }
    }
}

// Scopes nest. Of the four reports (0.5 before any scope, 0.25 under the nullptr scope, 0.5 under
// outer, 0.5 after outer ends), only the one under outer lands, giving 0.5.
TEST(OpenRouterCost, AReportOutsideABatchGoesNowhere) {
    report_cost(0.5);  // no scope on this thread: nothing to add to, nothing breaks
    ReportedCost cost;
    {
        const ReportedCostScope outer(&cost);
        {
            const ReportedCostScope inner(nullptr);
            report_cost(0.25);
        }
        report_cost(0.5);
    }
    report_cost(0.5);
    ASSERT_TRUE(cost.total().has_value());
    EXPECT_DOUBLE_EQ(*cost.total(), 0.5);
}

}  // namespace
}  // namespace orvanta
