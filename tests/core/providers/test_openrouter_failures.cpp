/*
 * Drives OpenRouterService::generate_image against scripted StandInServer answers and checks how
 * each failure comes out: the Outcome's kind and message, and the log lines written on the way.
 * Parameterised tables cover error statuses with assorted bodies, bodies that cannot be parsed,
 * overlong logged bodies and transport failures. Single tests cover a redirect that carries an
 * image, a key that cannot be a header, and is_openrouter_auth_error called directly. Each test
 * builds its own server and LogCapture, and several require that the API key never shows up in the
 * captured log.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <ostream>
#include <string>

#include "core/providers/openrouter_errors.h"
#include "core/providers/openrouter_service.h"
#include "support/log_capture.h"
#include "support/raw_socket_server.h"
#include "support/stand_in_server.h"
#include "support/test_data.h"

namespace orvanta {
namespace {

using namespace std::chrono_literals;
using test::failure;
using test::Outcome;
using test::ScriptedAnswer;
using test::StandInServer;

// A distinctive key, so that a plain substring search of the log text can prove it was never
// written there.
constexpr const char* API_KEY = "sk-or-secret-key";
// Does not start with "black-forest-labs/", so requests for this model go to /api/v1/images, as
// the "images HTTP" log lines expected below require.
constexpr const char* IMAGES_MODEL = "google/gemini-2.5-flash-image";
// Messages are compared whole, so these three texts must match the service's wording byte for
// byte.
constexpr const char* INVALID_KEY = "❌ Invalid API Key";
constexpr const char* RATE_LIMIT = "Rate limit exceeded. Please wait and try again.";
constexpr const char* UNAVAILABLE = "Server unavailable. Please try again later.";

// Builds the expected failure for an ImageGenerationError; the message must match exactly, padding
// and embedded NUL bytes included.
const auto IMAGE_ERROR = [](std::string message) {
    return failure("ImageGenerationError", std::move(message));
};
const Outcome INVALID = failure("InvalidApiKeyError", INVALID_KEY);

// One row of the error table: the name doubles as the gtest name, so it must be a unique
// identifier; the status and body are served as given.
struct ErrorAnswerCase {
    const char* name;
    int status;
    std::string body;
    Outcome expected;
};

// Readable test names in reports.
void PrintTo(const ErrorAnswerCase& c, std::ostream* os) {
    *os << c.name;
}

class OpenRouterErrorAnswers : public testing::TestWithParam<ErrorAnswerCase> {};

// Every non-success answer must yield exactly the expected outcome, an "images HTTP <status>" line
// and the logged body, and never the key.
TEST_P(OpenRouterErrorAnswers, BecomeOneErrorKindAfterTwoLogLines) {
    const ErrorAnswerCase& c = GetParam();
    StandInServer server;
    // Bodies are served as text/plain even when they hold JSON; rows such as ErrorIsString still
    // expect the message from the JSON, so the service reads the body whatever its Content-Type.
    server.set_default("/api/v1/images", ScriptedAnswer::text(c.body, c.status, "text/plain"));
    test::LogCapture log;

    // outcome_of runs the call and turns its result or failure into an Outcome that can be
    // compared with the table's expectation.
    const Outcome outcome = test::outcome_of([&] {
        return OpenRouterService(IMAGES_MODEL, server.connection())
            .generate_image("p", API_KEY, "1:1");
    });

    EXPECT_EQ(outcome, c.expected);
    EXPECT_TRUE(log.has_line("[OpenRouter] images HTTP " + std::to_string(c.status)));
    // The expected body line goes through HttpResponse::text() on the same status and body, so
    // rows with bytes that are not UTF-8 are matched against the service's own conversion, not the
    // raw bytes.
    const HttpResponse as_received{c.status, c.body};
    EXPECT_NE(log.text().find("[OpenRouter] Error response body: " + as_received.text() + "\n"),
              std::string::npos);
    // Holds for auth failures too: the key is sent but must never be echoed into the log.
    EXPECT_EQ(log.text().find(API_KEY), std::string::npos);
}

// Worked examples of the rules: 401 is auth whatever the body; at 400 an auth type or code (any
// case) or an auth phrase in a message makes it auth; a non-empty top-level message beats
// error.message; an empty, null or missing message falls back to "Unknown error. OpenRouter
// request failed (<status>)."; a message already starting "OpenRouter request failed" only gets
// "Unknown error. " in front; 429 and 5xx use fixed texts unless the message names an auth
// problem.
INSTANTIATE_TEST_SUITE_P(
    Table, OpenRouterErrorAnswers,
    testing::Values(
        ErrorAnswerCase{"Status401AnyBody", 401, R"({"error": {"message": "whatever"}})", INVALID},
        ErrorAnswerCase{"Status401Html", 401, "<html>no</html>", INVALID},
        ErrorAnswerCase{"TypeInvalidRequestWhateverMessage", 400,
                        R"({"error": {"type": "invalid_request_error", "message": "bad size"}})",
                        INVALID},
        ErrorAnswerCase{"TypeAuthenticationAnyCase", 400,
                        R"({"error": {"type": "Authentication", "message": "m"}})", INVALID},
        ErrorAnswerCase{"TypeInvalidApiKey", 400, R"({"error": {"type": "invalid_api_key"}})",
                        INVALID},
        ErrorAnswerCase{"CodeInCapitals", 400,
                        R"({"error": {"code": "INVALID_API_KEY", "message": "m"}})", INVALID},
        ErrorAnswerCase{"CodeNumber401", 400, R"({"error": {"code": 401, "message": "m"}})",
                        INVALID},
        ErrorAnswerCase{"CodeFloat401", 400, R"({"error": {"code": 401.0, "message": "m"}})",
                        INVALID},
        ErrorAnswerCase{"CodeInvalidAuthentication", 400,
                        R"({"error": {"code": "Invalid_Authentication", "message": "m"}})",
                        INVALID},
        ErrorAnswerCase{"CodeWithLeadingSpaceDoesNotCount", 400,
                        R"({"error": {"code": " 401", "message": "Bad prompt"}})",
                        IMAGE_ERROR("Bad prompt")},
        ErrorAnswerCase{"CodeBooleanDoesNotCount", 400,
                        R"({"error": {"code": true, "message": "Bad prompt"}})",
                        IMAGE_ERROR("Bad prompt")},
        ErrorAnswerCase{"PhraseInMessage", 400,
                        R"({"error": {"message": "Request failed: User Not Authenticated."}})",
                        INVALID},
        ErrorAnswerCase{"PhraseInTopLevelMessage", 422,
                        R"({"message": "No auth credentials found"})", INVALID},
        ErrorAnswerCase{"PaymentRequiredMessageUnchanged", 402,
                        R"({"error": {"message": "  Insufficient credits.  ", "code": 402}})",
                        IMAGE_ERROR("  Insufficient credits.  ")},
        ErrorAnswerCase{"TopLevelMessageWins", 400,
                        R"({"error": {"message": "M1"}, "message": "M2"})", IMAGE_ERROR("M2")},
        ErrorAnswerCase{"EmptyTopLevelMessageDoesNotWin", 400,
                        R"({"error": {"message": "M1"}, "message": ""})", IMAGE_ERROR("M1")},
        // An empty text says nothing: the status is the message.
        ErrorAnswerCase{"ErrorIsEmptyString", 400, R"({"error": ""})",
                        IMAGE_ERROR("Unknown error. OpenRouter request failed (400).")},
        ErrorAnswerCase{"MessageWithNulKeptWhole", 400, R"({"error":{"message":"a\u0000b"}})",
                        IMAGE_ERROR(std::string("a\0b", 3))},
        ErrorAnswerCase{"ErrorIsString", 400, R"({"error": "Model not found"})",
                        IMAGE_ERROR("Model not found")},
        ErrorAnswerCase{"NumericMessageTextForm", 400, R"({"error": {"message": 42}})",
                        IMAGE_ERROR("42")},
        ErrorAnswerCase{"NullMessageLeavesTheDefault", 418, R"({"error": {"message": null}})",
                        IMAGE_ERROR("Unknown error. OpenRouter request failed (418).")},
        ErrorAnswerCase{"Status403Html", 403, "<html><body>Forbidden</body></html>",
                        IMAGE_ERROR("Unknown error. OpenRouter request failed (403).")},
        ErrorAnswerCase{"Status404Empty", 404, "",
                        IMAGE_ERROR("Unknown error. OpenRouter request failed (404).")},
        ErrorAnswerCase{"BodyIsAnArray", 400, "[1, 2]",
                        IMAGE_ERROR("Unknown error. OpenRouter request failed (400).")},
        ErrorAnswerCase{"BodyIsNotUtf8", 400, "{\"message\": \"\xff\xfe\"}",
                        IMAGE_ERROR("Unknown error. OpenRouter request failed (400).")},
        ErrorAnswerCase{"MessageWithTheDefaultPrefix", 400,
                        R"({"message": "OpenRouter request failed upstream"})",
                        IMAGE_ERROR("Unknown error. OpenRouter request failed upstream")},
        ErrorAnswerCase{"Status429", 429, R"({"error": {"message": "slow down"}})",
                        IMAGE_ERROR(RATE_LIMIT)},
        ErrorAnswerCase{"Status429NamingAnAuthProblem", 429,
                        R"({"error": {"message": "Unauthorized"}})", INVALID},
        ErrorAnswerCase{"Status500", 500, "", IMAGE_ERROR(UNAVAILABLE)},
        ErrorAnswerCase{"Status503AboutModels", 503,
                        R"({"error": {"message": "Model is overloaded"}})",
                        IMAGE_ERROR(UNAVAILABLE)},
        ErrorAnswerCase{"Status503Unauthorized", 503,
                        R"({"error": {"message": "Unauthorized upstream"}})", INVALID}),
    [](const testing::TestParamInfo<ErrorAnswerCase>& info) { return info.param.name; });

// No expected outcome here: every row must end in the same "Invalid response" failure.
struct UnreadableAnswerCase {
    const char* name;
    int status;
    std::string body;
};

// Readable test names in reports.
void PrintTo(const UnreadableAnswerCase& c, std::ostream* os) {
    *os << c.name;
}

class OpenRouterUnreadableAnswers : public testing::TestWithParam<UnreadableAnswerCase> {};

// Bodies that are not usable JSON on a 2xx or 3xx status are a parse failure, not an error answer.
TEST_P(OpenRouterUnreadableAnswers, AreInvalidResponses) {
    const UnreadableAnswerCase& c = GetParam();
    StandInServer server;
    // The flux model goes to chat/completions, so these rows exercise that endpoint's parsing.
    server.set_default("/api/v1/chat/completions",
                       ScriptedAnswer::text(c.body, c.status, "text/html"));
    test::LogCapture log;

    const Outcome outcome = test::outcome_of([&] {
        return OpenRouterService("black-forest-labs/flux.2-pro", server.connection())
            .generate_image("p", API_KEY, "1:1");
    });

    // Holds for the 301 row as well: a redirect status is read like a success and then fails to
    // parse.
    EXPECT_EQ(outcome, IMAGE_ERROR("Invalid response from OpenRouter."));
    EXPECT_TRUE(log.has_line("[OpenRouter] chat/completions HTTP " + std::to_string(c.status)));
    const HttpResponse as_received{c.status, c.body};
    EXPECT_NE(log.text().find("[OpenRouter] Invalid JSON response: " + as_received.text() + "\n"),
              std::string::npos);
    // These bodies are never logged as error bodies, only under "Invalid JSON response".
    EXPECT_FALSE(log.has_line_starting_with("[OpenRouter] Error response body"));
}

// The ByteOrderMark row expects a body whose JSON is preceded by a byte order mark to be refused,
// not silently skipped past.
INSTANTIATE_TEST_SUITE_P(
    Table, OpenRouterUnreadableAnswers,
    testing::Values(UnreadableAnswerCase{"Empty", 200, ""},
                    UnreadableAnswerCase{"Html", 200, "<html>Hello</html>"},
                    UnreadableAnswerCase{"NotUtf8", 200, "{\"choices\": \"\xff\"}"},
                    UnreadableAnswerCase{"ByteOrderMark", 200, "\xef\xbb\xbf{}"},
                    UnreadableAnswerCase{"RedirectWithHtml", 301, "<a href=x>moved</a>"}),
    [](const testing::TestParamInfo<UnreadableAnswerCase>& info) { return info.param.name; });

// A 3xx is read as an answer, not followed and not an error.
TEST(OpenRouterAnswer, RedirectWithAnImageAnswerIsRead) {
    StandInServer server;
    const std::string png = test::fake_png();
    // A 302 whose body is a complete images answer, with a Location header pointing back at this
    // same server.
    ScriptedAnswer answer =
        ScriptedAnswer::json({{"data", {{{"b64_json", test::base64_encode(png)}}}}}, 302);
    answer.headers.emplace_back("Location", server.url("/elsewhere"));
    server.set_default("/api/v1/images", answer);

    EXPECT_EQ(OpenRouterService(IMAGES_MODEL, server.connection()).generate_image("p", "k", "1:1"),
              png);
    // No request reaches the Location target, so the redirect was never followed and the body was
    // decoded instead.
    EXPECT_TRUE(server.requests_to("/elsewhere").empty());
}

// One path by which a long body reaches the log, with the prefix its line must begin with.
struct LoggedBodyCase {
    const char* name;
    // Scripts the server; `long_body` is the answer body to be logged.
    std::function<void(StandInServer&, const std::string& long_body)> script;
    std::string line_prefix;
};

// Readable test names in reports.
void PrintTo(const LoggedBodyCase& c, std::ostream* os) {
    *os << c.name;
}

class OpenRouterLoggedBodies : public testing::TestWithParam<LoggedBodyCase> {};

// An answer body of any size leaves at most a couple of KiB in the log.
TEST_P(OpenRouterLoggedBodies, AreCutToAboutTwoKib) {
    StandInServer server;
    // 10000 bytes, far above the 2048 that may be kept, so the cut is plain to see.
    const std::string long_body(10000, 'b');
    GetParam().script(server, long_body);
    test::LogCapture log;

    // The outcome is ignored; only the log line is checked.
    test::outcome_of([&] {
        return OpenRouterService(IMAGES_MODEL, server.connection())
            .generate_image("p", API_KEY, "1:1");
    });

    // Worked example: 10000 bytes served leave the prefix, the first 2048 bytes, a fixed marker
    // and "(10000 bytes in all)"; on failure the first 500 log characters are printed.
    EXPECT_TRUE(log.has_line(GetParam().line_prefix + std::string(2048, 'b') +
                             "\xe2\x80\xa6 (10000 bytes in all)"))
        << log.text().substr(0, 500);
}

INSTANTIATE_TEST_SUITE_P(
    Table, OpenRouterLoggedBodies,
    testing::Values(
        LoggedBodyCase{"ErrorStatus",
                       [](StandInServer& server, const std::string& body) {
                           // An error status: the body goes to the "Error response body" line.
                           server.set_default("/api/v1/images",
                                              ScriptedAnswer::text(body, 500, "text/html"));
                       },
                       "[OpenRouter] Error response body: "},
        LoggedBodyCase{"InvalidJson",
                       [](StandInServer& server, const std::string& body) {
                           // A 200 that is not JSON: the body goes to the "Invalid JSON response"
                           // line.
                           server.set_default("/api/v1/images",
                                              ScriptedAnswer::text(body, 200, "text/html"));
                       },
                       "[OpenRouter] Invalid JSON response: "},
        LoggedBodyCase{"DownloadError",
                       [](StandInServer& server, const std::string& body) {
                           server.set_default(
                               "/api/v1/images",
                               ScriptedAnswer::json({{"data", {{{"url", server.url("/dl")}}}}}));
                           // The download answers 404 with the long body, which must be logged
                           // under the download prefix.
                           server.set_default("/dl", ScriptedAnswer::text(body, 404));
                       },
                       "[OpenRouter] Image download error body: "}),
    [](const testing::TestParamInfo<LoggedBodyCase>& info) { return info.param.name; });

// One transport failure; setup returns the client's settings and may park the server it started in
// `keep`.
struct TransportCase {
    const char* name;
    // Builds the settings of a client that meets the failure; may keep a peer alive in `keep`.
    std::function<ConnectionSettings(std::shared_ptr<void>& keep)> setup;
    Outcome expected;
    std::string log_prefix;
};

// Readable test names in reports.
void PrintTo(const TransportCase& c, std::ostream* os) {
    *os << c.name;
}

// The three NetworkError messages differ by cause: refused or untrusted connection, timeout, and
// any other broken transfer.
const Outcome CONNECTION_FAILED =
    failure("NetworkError", "Internet connection failed. Please check your network and try again.");
const Outcome TIMED_OUT =
    failure("NetworkError", "Request timed out. Please check your network and try again.");
const Outcome UNREACHABLE =
    failure("NetworkError", "Could not reach OpenRouter. Please check your network and try again.");

class OpenRouterTransportFailures : public testing::TestWithParam<TransportCase> {};

TEST_P(OpenRouterTransportFailures, BecomeNetworkErrorsWithTheirLogLine) {
    // Declared first so that whatever setup parks here outlives the call made below.
    std::shared_ptr<void> keep;
    const ConnectionSettings settings = GetParam().setup(keep);
    test::LogCapture log;

    const Outcome outcome = test::outcome_of([&] {
        return OpenRouterService(IMAGES_MODEL, settings).generate_image("p", API_KEY, "1:1");
    });

    EXPECT_EQ(outcome, GetParam().expected);
    EXPECT_TRUE(log.has_line_starting_with(GetParam().log_prefix)) << log.text();
    // No status line may appear, since no complete answer was ever read.
    EXPECT_FALSE(log.has_line_starting_with("[OpenRouter] images HTTP"));
    EXPECT_EQ(log.text().find(API_KEY), std::string::npos);
}

// Made shared so that the server can be stored in the type-erased `keep`; the transport picks how
// it serves.
std::shared_ptr<StandInServer> scripted_server(test::Transport transport, ScriptedAnswer answer) {
    auto server = std::make_shared<StandInServer>(transport);
    server->set_default("/api/v1/images", std::move(answer));
    return server;
}

INSTANTIATE_TEST_SUITE_P(
    Table, OpenRouterTransportFailures,
    testing::Values(
        TransportCase{"RefusedConnection",
                      [](std::shared_ptr<void>&) {
                          // Nothing listens on an unused local port, so the connection is refused.
                          return ConnectionSettings{
                              "https://127.0.0.1:" + std::to_string(test::unused_local_port()), 10s,
                              ""};
                      },
                      CONNECTION_FAILED, "[OpenRouter] Request failed: connection error ("},
        TransportCase{"UntrustedCertificate",
                      [](std::shared_ptr<void>& keep) {
                          // The server's certificate is not trusted by the client; this must give
                          // the same message as a refused connection.
                          auto server = scripted_server(test::Transport::HttpsUntrusted,
                                                        ScriptedAnswer::json({}));
                          keep = server;
                          return server->connection();
                      },
                      CONNECTION_FAILED, "[OpenRouter] Request failed: connection error ("},
        TransportCase{"NoAnswerWithinTheLimit",
                      [](std::shared_ptr<void>& keep) {
                          auto server =
                              scripted_server(test::Transport::Https, ScriptedAnswer::stall());
                          keep = server;
                          // A stalled answer against a 1000 ms limit must end as a timeout within
                          // about a second.
                          return server->connection(1000ms);
                      },
                      TIMED_OUT, "[OpenRouter] Request failed: timeout ("},
        TransportCase{"ConnectionDroppedMidBody",
                      [](std::shared_ptr<void>& keep) {
                          // The connection drops after 50000 bytes of body, giving the generic
                          // message and a log line with no cause label.
                          auto server = scripted_server(
                              test::Transport::Https,
                              ScriptedAnswer::drop_mid_body(std::string(50000, '{')));
                          keep = server;
                          return server->connection();
                      },
                      UNREACHABLE, "[OpenRouter] Request failed: "}),
    [](const testing::TestParamInfo<TransportCase>& info) { return info.param.name; });

// A key with CR LF cannot be sent as a header value; the call must fail before any request is
// made.
TEST(OpenRouterRequestRefused, KeyThatCannotBeAHeaderIsNotMappedAndNothingIsSent) {
    StandInServer server;
    server.set_default("/api/v1/images", ScriptedAnswer::json({}));
    test::LogCapture log;
    const Outcome outcome = test::outcome_of([&] {
        return OpenRouterService(IMAGES_MODEL, server.connection())
            .generate_image("p", "sk-1\r\nX-Evil: 1", "1:1");
    });
    // Only the kind is checked; the message is not pinned here.
    EXPECT_EQ(outcome.kind, "RequestRefusedError");
    // The server recorded nothing, so the request was refused before sending.
    EXPECT_TRUE(server.requests().empty());
    EXPECT_FALSE(log.has_line_starting_with("[OpenRouter] Request failed"));
    // The text after the line break must not reach the log either.
    EXPECT_EQ(log.text().find("X-Evil"), std::string::npos);
}

// Upper-cases only the bytes a to z; every other byte, UTF-8 included, is kept as it stands.
std::string ascii_upper(std::string_view text) {
    std::string upper(text);
    for (char& c : upper) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return upper;
}

struct CodeCase {
    const char* name;
    // std::nullopt stands for an error object with no code member, unlike Json(nullptr), which is
    // a code that is null.
    std::optional<Json> code;
    bool auth;
};

// Readable test names in reports.
void PrintTo(const CodeCase& c, std::ostream* os) {
    *os << c.name;
}

class OpenRouterAuthCode : public testing::TestWithParam<CodeCase> {};

TEST_P(OpenRouterAuthCode, MatchesOnlyTheListedCodes) {
    // Status 400, a message with no auth phrase and an empty type leave the code as the only
    // deciding input.
    EXPECT_EQ(is_openrouter_auth_error(400, "nothing to see", "", GetParam().code),
              GetParam().auth);
}

// Worked examples: 401 as int, unsigned, float or the exact string "401" counts, and so does an
// auth code name in mixed case; "401 " with padding, 403, a boolean, an array, an object or null
// do not.
INSTANTIATE_TEST_SUITE_P(
    Codes, OpenRouterAuthCode,
    testing::Values(
        CodeCase{"Absent", std::nullopt, false}, CodeCase{"Number401", Json(401), true},
        CodeCase{"Float401", Json(401.0), true}, CodeCase{"Unsigned401", Json(401u), true},
        CodeCase{"Number403", Json(403), false}, CodeCase{"String401", Json("401"), true},
        CodeCase{"String401Padded", Json("401 "), false},
        CodeCase{"MixedCase", Json("Authentication_Error"), true},
        CodeCase{"Boolean", Json(true), false}, CodeCase{"Array", Json::array({401}), false},
        CodeCase{"Object", Json{{"code", 401}}, false}, CodeCase{"Null", Json(nullptr), false}),
    [](const testing::TestParamInfo<CodeCase>& info) { return info.param.name; });

TEST(OpenRouterAuthTest, StatusTypeAndPhrasesInOrder) {
    EXPECT_TRUE(is_openrouter_auth_error(401, ""));
    EXPECT_FALSE(is_openrouter_auth_error(403, ""));
    // The type match ignores case.
    EXPECT_TRUE(is_openrouter_auth_error(400, "", "INVALID_REQUEST_ERROR"));
    // This type at status 400 is expected not to count as auth.
    EXPECT_FALSE(is_openrouter_auth_error(400, "", "authentication_error"));
    // Every listed phrase, upper-cased and wrapped in other text, must still be found, so phrase
    // matching ignores case and position.
    for (const auto phrase : openrouter_errors::AUTH_MESSAGE_PHRASES) {
        EXPECT_TRUE(is_openrouter_auth_error(400, "x " + ascii_upper(phrase) + " y")) << phrase;
    }
    // Mentioning an API key is not enough; only the listed phrases count.
    EXPECT_FALSE(is_openrouter_auth_error(400, "api key quota reached"));
}

}  // namespace
}  // namespace orvanta
