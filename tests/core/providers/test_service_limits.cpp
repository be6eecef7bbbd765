// What each image service client makes of an answer that is too big, too slow as a whole, or a
// refusal for now with the pause it asks for.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <ostream>
#include <string>

#include "core/providers/exceptions.h"
#include "core/providers/openai_service.h"
#include "core/providers/openrouter_service.h"
#include "support/flood_server.h"
#include "support/log_capture.h"
#include "support/stand_in_server.h"
#include "support/test_data.h"

namespace orvanta {
namespace {

using namespace std::chrono_literals;
using test::failure;
using test::FloodServer;
using test::Outcome;
using test::ScriptedAnswer;
using test::StandInServer;

// The key given to every generate call; the oversized generation answer test checks that the
// captured log never contains it.
constexpr const char* API_KEY = "sk-limits-secret";
// Both services report an oversized answer the same way, whether the generation answer or the
// image download is too big; only their timeout outcomes differ.
const Outcome TOO_LARGE = failure("ImageGenerationError", "The service's answer is too large.");

// One parameter of the suite, holding what differs per service: the report name, the path the
// scripted server answers, a call that generates one 1:1 image, and the outcome that service gives
// on a timeout.
struct Client {
    const char* name;
    // Where the client sends its generation request.
    const char* path;
    // Takes the ConnectionSettings so each test can set its own byte and time limits before the
    // request is made.
    std::function<std::string(const ConnectionSettings&)> generate;
    // OpenAI gives an ImageGenerationError on a timeout, while OpenRouter gives a NetworkError
    // with a different message.
    Outcome timed_out;
};

// Readable test names in reports.
void PrintTo(const Client& c, std::ostream* os) {
    *os << c.name;
}

// The lambda builds a fresh service on each call, so the settings a test has just changed are the
// ones used.
const Client OPENAI{
    "OpenAI", "/v1/images/generations",
    [](const ConnectionSettings& settings) {
        return OpenAIService("gpt-image-1", settings).generate_image("p", API_KEY, "1:1");
    },
    failure("ImageGenerationError", "Request timed out. Please try again.")};

const Client OPENROUTER{
    "OpenRouter", "/api/v1/images",
    [](const ConnectionSettings& settings) {
        return OpenRouterService("google/gemini-2.5-flash-image", settings)
            .generate_image("p", API_KEY, "1:1");
    },
    failure("NetworkError", "Request timed out. Please check your network and try again.")};

// Each TEST_P below runs once per Client listed in the instantiation at the end.
class ClientLimits : public testing::TestWithParam<Client> {
  protected:
    Outcome generate(const ConnectionSettings& settings) {
        // outcome_of turns the call's result or failure into an Outcome, so a test can compare it
        // with an expected failure(...) using EXPECT_EQ.
        return test::outcome_of([&] { return GetParam().generate(settings); });
    }
};

TEST_P(ClientLimits, EndlessGenerationAnswerIsAnImageError) {
    // With no length declared, only the client's byte cap can stop the read.
    FloodServer flood(FloodServer::Length::Undeclared);
    ConnectionSettings settings{flood.url(""), 10s, ""};
    // The cap is 1024 * 1024 = 1,048,576 bytes.
    settings.max_answer_bytes = 1024 * 1024;
    test::LogCapture log;

    EXPECT_EQ(generate(settings), TOO_LARGE);
    // Sending fewer bytes than the flood holds shows the client stopped reading at the cap instead
    // of draining the whole answer.
    EXPECT_LT(flood.sent(), flood.total());
    EXPECT_EQ(log.text().find(API_KEY), std::string::npos);
}

TEST_P(ClientLimits, EndlessDownloadIsAnImageError) {
    // Here the generation answer is small JSON whose data[0].url points at the flood, so the cap
    // must also hold for the image download, even with a declared length.
    FloodServer flood(FloodServer::Length::Declared);
    StandInServer server;
    server.set_default(GetParam().path,
                       ScriptedAnswer::json({{"data", {{{"url", flood.url("/image.png")}}}}}));
    ConnectionSettings settings = server.connection();
    settings.max_answer_bytes = 1024 * 1024;

    EXPECT_EQ(generate(settings), TOO_LARGE);
}

TEST_P(ClientLimits, SteadyDripPastTheExchangeLimitIsATimeout) {
    StandInServer server;
    // Pauses of 100 ms are far under the 1000 ms given to connection(), so no single wait times
    // out; only the 1500 ms limit on the whole exchange can end it.
    server.set_default(GetParam().path, ScriptedAnswer::drip(std::string(40, ' '), 40, 100ms));
    ConnectionSettings settings = server.connection(1000ms);
    settings.exchange_time_limit = 1500ms;

    EXPECT_EQ(generate(settings), GetParam().timed_out);
}

struct RateLimitCase {
    const char* name;
    std::optional<std::string> header;
    std::optional<std::chrono::seconds> expected;
};

// The message stays the one each client always gave; the pause travels beside it.
TEST_P(ClientLimits, RateLimitCarriesThePauseAskedFor) {
    // Three cases: "17" gives 17 s, a missing header gives no pause, and text that is no number
    // also gives no pause rather than an error.
    for (const RateLimitCase& c : {RateLimitCase{"Seconds", "17", std::chrono::seconds(17)},
                                   RateLimitCase{"NoHeader", std::nullopt, std::nullopt},
                                   RateLimitCase{"Unreadable", "in a while", std::nullopt}}) {
        // A fresh server per case keeps one case's scripted header from reaching the next.
        StandInServer server;
        ScriptedAnswer answer =
            ScriptedAnswer::json({{"error", {{"message", "Too many requests"}}}}, 429);
        if (c.header) {
            answer.headers.emplace_back("Retry-After", *c.header);
        }
        server.set_default(GetParam().path, answer);
        test::LogCapture log;
        try {
            GetParam().generate(server.connection());
            // Reached only if generate returned; an exception of another type than
            // RateLimitedError leaves the loop and fails the test.
            ADD_FAILURE() << c.name << ": no error";
        } catch (const RateLimitedError& error) {
            EXPECT_EQ(error.message(), "Rate limit exceeded. Please wait and try again.") << c.name;
            EXPECT_EQ(error.retry_after(), c.expected) << c.name;
        }
    }
}

// The name generator returns the Client's name, so the reports show OpenAI and OpenRouter instead
// of parameter indexes.
INSTANTIATE_TEST_SUITE_P(BothServices, ClientLimits, testing::Values(OPENAI, OPENROUTER),
                         [](const testing::TestParamInfo<Client>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace orvanta
