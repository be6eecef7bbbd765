/*
 * Checks the bounds HttpClient puts on each exchange: a byte cap on the whole answer, headers
 * included, and separate time limits for silence, for the whole exchange and for the wait after
 * the request is sent. It also pins the shipped defaults of those settings and how the raw
 * Retry-After header value is taken from an answer. failure_kind here separates "too large" from
 * timeouts and other transport failures, and checks AnswerTooLargeError first.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "core/net/http_client.h"
#include "support/flood_server.h"
#include "support/stand_in_server.h"

namespace orvanta {
namespace {

using namespace std::chrono_literals;
using test::FloodServer;
using test::ScriptedAnswer;
using test::StandInServer;
using test::Transport;

// 1 MiB, used both as a flood cap and as a bound for an answer under it.
constexpr std::int64_t SMALL_CAP = 1024 * 1024;

// Which transport kind a call failed with; "none" when it did not fail.
template <typename Call>
std::string failure_kind(Call&& call) {
    try {
        call();
    } catch (const AnswerTooLargeError&) {
        return "too large";
    } catch (const TimeoutError&) {
        return "timeout";
    } catch (const TransportError&) {
        return "other";
    }
    return "none";
}

ConnectionSettings capped(std::int64_t cap) {
    // Only the time limit of 10 s is set at first, and no extra CA file is given.
    ConnectionSettings settings{{}, 10s, {}};
    settings.max_answer_bytes = cap;
    return settings;
}

// The flood either declares its length up front or leaves it undeclared. The cap must hold in both
// cases, so a declared length does not bypass it.
class HttpClientSizeCap : public testing::TestWithParam<FloodServer::Length> {};

// Without the cap the whole flood would be read into memory and returned as an answer.
TEST_P(HttpClientSizeCap, EndlessAnswerIsStoppedAtTheCap) {
    // The same client must stop a GET and a POST.
    FloodServer flood(GetParam());
    const HttpClient client(capped(SMALL_CAP));

    EXPECT_EQ(failure_kind([&] { client.get(flood.url("/image.png")); }), "too large");
    EXPECT_EQ(failure_kind([&] { client.post_json(flood.url("/generate"), "{}", {}); }),
              "too large");
    // Stopped, not drained: the peer could not hand over all it had.
    EXPECT_LT(flood.sent(), flood.total());
}

INSTANTIATE_TEST_SUITE_P(Lengths, HttpClientSizeCap,
                         testing::Values(FloodServer::Length::Undeclared,
                                         FloodServer::Length::Declared),
                         [](const testing::TestParamInfo<FloodServer::Length>& info) {
                             return info.param == FloodServer::Length::Declared ? "Declared"
                                                                                : "Undeclared";
                         });

// The body is only "ok", but the 6000-byte header exceeds a 4096-byte cap. The same answer passes
// under 64 KiB, so header bytes count towards the cap.
TEST(HttpClientSizeCap, HeadersCountTowardsTheCap) {
    StandInServer server(Transport::Http);
    ScriptedAnswer answer = ScriptedAnswer::text("ok");
    answer.headers.emplace_back("X-Padding", std::string(6000, 'p'));
    server.set_default("/", answer);

    ConnectionSettings settings = server.connection(10s);
    settings.max_answer_bytes = 4096;
    EXPECT_EQ(failure_kind([&] { HttpClient(settings).get(server.url("/")); }), "too large");
    settings.max_answer_bytes = 64 * 1024;
    EXPECT_EQ(HttpClient(settings).get(server.url("/")).body, "ok");
}

// Half the cap comes back whole, so the cap refuses answers but never trims them.
TEST(HttpClientSizeCap, AnswerUnderTheCapIsWhole) {
    StandInServer server(Transport::Http);
    const std::string body(SMALL_CAP / 2, 'b');
    server.set_default("/", ScriptedAnswer::bytes(body));
    ConnectionSettings settings = server.connection(10s);
    settings.max_answer_bytes = SMALL_CAP;
    EXPECT_EQ(HttpClient(settings).get(server.url("/")).body, body);
}

TEST(HttpClientLimits, RealDefaultsBoundEveryExchange) {
    const ConnectionSettings settings;
    EXPECT_EQ(settings.max_answer_bytes, 200 * 1024 * 1024);
    EXPECT_EQ(settings.exchange_time_limit, std::chrono::minutes(10));
    // No separate answer limit unless one is set.
    EXPECT_FALSE(settings.answer_time_limit);
}

class HttpClientTimeLimits : public testing::TestWithParam<Transport> {};

// Every piece arrives well within the per-phase limit, yet the whole answer takes longer than
// the exchange may.
TEST_P(HttpClientTimeLimits, DrippingAnswerIsCutOffByTheExchangeLimit) {
    StandInServer server(GetParam());
    server.set_default("/drip", ScriptedAnswer::drip(std::string(40, 'd'), 40, 100ms));
    // The per-phase limit is 1000 ms and the exchange limit 1500 ms.
    ConnectionSettings settings = server.connection(1000ms);
    settings.exchange_time_limit = 1500ms;
    EXPECT_EQ(failure_kind([&] { HttpClient(settings).get(server.url("/drip")); }), "timeout");
}

// The answer limit is the one that counts once the request is out, for a POST as for a GET.
TEST_P(HttpClientTimeLimits, WaitForTheAnswerHasItsOwnLimit) {
    // The 2 s delay is longer than the 1 s per-phase limit but shorter than the 10 s answer limit.
    StandInServer server(GetParam());
    ScriptedAnswer late = ScriptedAnswer::text("late");
    late.delay = 2000ms;
    server.set_default("/late", late);
    server.set_default("/never", ScriptedAnswer::stall());

    ConnectionSettings patient = server.connection(1000ms);
    patient.answer_time_limit = 10s;
    EXPECT_EQ(HttpClient(patient).post_json(server.url("/late"), "{}", {}).body, "late");
    EXPECT_EQ(HttpClient(patient).get(server.url("/late")).body, "late");

    // The reverse case: the answer limit is tighter than the phase limit and still ends the wait.
    ConnectionSettings impatient = server.connection(10s);
    impatient.answer_time_limit = 1000ms;
    EXPECT_EQ(
        failure_kind([&] { HttpClient(impatient).post_json(server.url("/never"), "{}", {}); }),
        "timeout");
}

INSTANTIATE_TEST_SUITE_P(HttpAndHttps, HttpClientTimeLimits,
                         testing::Values(Transport::Http, Transport::Https),
                         [](const testing::TestParamInfo<Transport>& info) {
                             return info.param == Transport::Http ? "Http" : "Https";
                         });

struct RetryAfterHeaderCase {
    const char* name;
    std::vector<std::pair<std::string, std::string>> headers;
    std::optional<std::string> expected;
};

// Readable test names in reports.
void PrintTo(const RetryAfterHeaderCase& c, std::ostream* os) {
    *os << c.name;
}

class HttpClientRetryAfter : public testing::TestWithParam<RetryAfterHeaderCase> {};

// The 429 answer carries the case's headers. retry_after holds the header's raw text, left
// unparsed.
TEST_P(HttpClientRetryAfter, IsReadFromTheAnswer) {
    StandInServer server(Transport::Http);
    ScriptedAnswer answer = ScriptedAnswer::text("slow down", 429);
    answer.headers = GetParam().headers;
    server.set_default("/", answer);

    const HttpResponse response = HttpClient(server.connection(10s)).get(server.url("/"));
    EXPECT_EQ(response.status_code, 429);
    EXPECT_EQ(response.retry_after, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Headers, HttpClientRetryAfter,
    testing::Values(RetryAfterHeaderCase{"Absent", {{"X-Other", "1"}}, std::nullopt},
                    RetryAfterHeaderCase{"Seconds", {{"Retry-After", "30"}}, "30"},
                    RetryAfterHeaderCase{"NameInAnyCase", {{"rEtRy-AfTeR", "5"}}, "5"},
                    RetryAfterHeaderCase{"Date",
                                         {{"Retry-After", "Wed, 21 Oct 2015 07:28:00 GMT"}},
                                         "Wed, 21 Oct 2015 07:28:00 GMT"},
                    RetryAfterHeaderCase{
                        "SimilarNameIsNotIt", {{"Retry-After-Ms", "30"}}, std::nullopt},
                    // No header the clients read is this long; it is skipped, not kept in memory.
                    RetryAfterHeaderCase{
                        "AbsurdlyLong", {{"Retry-After", std::string(20000, '9')}}, std::nullopt}),
    [](const testing::TestParamInfo<RetryAfterHeaderCase>& info) { return info.param.name; });

}  // namespace
}  // namespace orvanta
