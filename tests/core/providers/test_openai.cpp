/*
 * Tests the OpenAI image client against a local scripted HTTP server, starting with the exact
 * body, headers and log line the adapter sends. Error statuses and bodies must become
 * InvalidApiKeyError, ImageGenerationError or NetworkError with set texts, and a successful answer
 * must yield the image from base64 or from a download. Transport failures and the two time limits
 * are mapped as well. The request helpers run OpenAIService::generate_image and capture the image
 * or the error as an Outcome, compared with the constants defined up front. Each test starts its
 * own server, so answers and recorded requests never cross tests.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>

#include "core/providers/adapters/openai.h"
#include "core/providers/exceptions.h"
#include "core/providers/openai_errors.h"
#include "core/providers/openai_service.h"
#include "support/log_capture.h"
#include "support/raw_socket_server.h"
#include "support/stand_in_server.h"
#include "support/temp_folder.h"
#include "support/test_data.h"

namespace orvanta {
namespace {

using namespace std::chrono_literals;
using test::failure;
using test::ok;
using test::Outcome;
using test::ScriptedAnswer;
using test::StandInServer;

// Paths the server answers on: the generation endpoint, and a download address that an answer can
// give in its url member.
constexpr const char* PATH = "/v1/images/generations";
constexpr const char* DOWNLOAD_PATH = "/dl/image.png";
// Sent as the bearer token; the download checks confirm it never travels to the download address.
constexpr const char* API_KEY = "sk-openai-secret";

// Two image sizes, so an image taken from base64 and one downloaded can be told apart.
const std::string PNG = test::fake_png(150);
const std::string DOWNLOADED = test::fake_png(70);

const auto IMAGE_ERROR = [](std::string message) {
    return failure("ImageGenerationError", std::move(message));
};
// Expected outcomes shared by the tables, each an error kind with its exact text.
const Outcome INVALID = failure("InvalidApiKeyError", "❌ Invalid API Key");
const Outcome TIMED_OUT = IMAGE_ERROR("Request timed out. Please try again.");
const Outcome NETWORK = failure("NetworkError", "Network error. Please check your connection.");

// Always the same model, prompt "p" and ratio "1:1", which is why the error test expects size
// 1024x1024 in the logged payload.
Outcome request(const ConnectionSettings& settings) {
    return test::outcome_of(
        [&] { return OpenAIService("gpt-image-1", settings).generate_image("p", API_KEY, "1:1"); });
}

// Ten seconds, unless a test waiting on a stalled answer passes a shorter limit.
Outcome request(StandInServer& server, std::chrono::milliseconds limit = 10s) {
    return request(server.connection(limit));
}

// size is the "size" member the aspect ratio must produce.
struct ModelCase {
    std::string display_name;
    std::string aspect_ratio;
    std::string size;
    // What is sent: a name the catalogue does not know asks for the default model.
    std::string id = "gpt-image-2.6-flare";
};

// Readable test names in reports.
void PrintTo(const ModelCase& c, std::ostream* os) {
    *os << '"' << c.display_name << "\" at \"" << c.aspect_ratio << '"';
}

class OpenAIAdapterRequests : public testing::TestWithParam<ModelCase> {};

TEST_P(OpenAIAdapterRequests, SendExactlyTheseMembersAndHeaders) {
    StandInServer server;
    server.set_default(
        PATH, ScriptedAnswer::json({{"data", {{{"b64_json", test::base64_encode(PNG)}}}}}));
    test::TempFolder folder;
    test::LogCapture log;

    // The image is written to img.png in the temporary folder and checked against PNG below.
    providers::openai::generate_image("A red fox", folder / "img.png", GetParam().display_name,
                                      GetParam().aspect_ratio, "None", API_KEY,
                                      server.connection());

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    // Built member by member, so comparing dump() texts checks the order model, prompt, size, n as
    // well as the values.
    Json full = {{"model", GetParam().id}, {"prompt", "A red fox"}};
    full["size"] = GetParam().size;
    full["n"] = 1;
    EXPECT_EQ(requests[0].json().dump(), full.dump());
    EXPECT_EQ(requests[0].header("Authorization"), std::string("Bearer ") + API_KEY);
    EXPECT_EQ(requests[0].header("Content-Type"), "application/json");
    // Neither of these headers may be sent to this service.
    EXPECT_FALSE(requests[0].has_header("HTTP-Referer"));
    EXPECT_FALSE(requests[0].has_header("X-Title"));
    EXPECT_EQ(test::read_bytes(folder / "img.png"), PNG);
    // Exactly one log line: the payload dumped with an indent of 2.
    EXPECT_EQ(log.text(), "[OpenAI] Request payload: " + dumps_json(full, 2) + "\n");
}

// " 16:9 " still maps to 1536x1024, so the ratio is trimmed, and an empty or unlisted ratio gives
// 1024x1024. A catalogue display name maps to its id, while an id given as a name, an unknown name
// and an empty one all send the default id.
INSTANTIATE_TEST_SUITE_P(
    Table, OpenAIAdapterRequests,
    testing::Values(ModelCase{"GPT-Image-1", "9:16", "1024x1536", "gpt-image-1"},
                    ModelCase{"FLUX Dev", " 16:9 ", "1536x1024"},
                    ModelCase{"gpt-image-1", "1:1", "1024x1024"}, ModelCase{"", "4:3", "1024x1024"},
                    ModelCase{"GPT-Image-1", "", "1024x1024", "gpt-image-1"},
                    ModelCase{"GPT Image 2.5 Sunburst", "1:1", "1024x1024",
                              "gpt-image-2.5-sunburst"}));

// The OpenAI entry is registered as implemented. Its default connection allows 120 seconds for
// connecting and sending and 300 for the answer.
TEST(OpenAIAdapter, IsRegisteredAsImplemented) {
    const auto entry = PROVIDER_MODULES.find("OpenAI");
    ASSERT_NE(entry, PROVIDER_MODULES.end());
    EXPECT_TRUE(entry->second.IMPLEMENTED);
    EXPECT_EQ(default_openai_connection().base_url, "https://api.openai.com");
    EXPECT_EQ(default_openai_connection().time_limit, std::chrono::seconds(120));
    EXPECT_EQ(default_openai_connection().answer_time_limit, std::chrono::seconds(300));
}

struct ErrorCase {
    const char* name;
    int status;
    std::string body;
    Outcome expected;
};

// Readable test names in reports.
void PrintTo(const ErrorCase& c, std::ostream* os) {
    *os << c.name;
}

class OpenAIErrorAnswers : public testing::TestWithParam<ErrorCase> {};

// Served as text/plain whatever the body holds, so the client reads the body regardless of its
// content type.
TEST_P(OpenAIErrorAnswers, BecomeOneErrorKind) {
    StandInServer server;
    server.set_default(PATH,
                       ScriptedAnswer::text(GetParam().body, GetParam().status, "text/plain"));
    test::LogCapture log;
    EXPECT_EQ(request(server), GetParam().expected);
    // The request body is the only line this client writes, failures included.
    const Json payload =
        Json::parse(R"({"model": "gpt-image-1", "prompt": "p", "size": "1024x1024", "n": 1})");
    EXPECT_EQ(log.text(), "[OpenAI] Request payload: " + dumps_json(payload, 2) + "\n");
}

// Status 401 always means a rejected key. A string code such as INVALID_API_KEY in any case, or a
// message about the API key, authentication or a missing bearer token, means one too; a numeric
// code 401 or "Invalid token" does not. Messages are trimmed and numbers become text, and the
// error object's message beats the top-level one. A string "error" is ignored, and a blank,
// non-JSON or non-UTF-8 body falls back to "OpenAI request failed (status).". Redirects are
// errors, 204 fails as an invalid answer, 429 says rate limit unless its message is about
// authorization, and 5xx gives a fixed text.
INSTANTIATE_TEST_SUITE_P(
    Table, OpenAIErrorAnswers,
    testing::Values(
        ErrorCase{"Status401", 401, "", INVALID},
        ErrorCase{"Status401WithAnotherReason", 401,
                  R"({"error": {"message": "Country, region, or territory not supported"}})",
                  INVALID},
        ErrorCase{"TypeWithApiKeyInMessage", 400,
                  R"({"error": {"type": "invalid_request_error", "message": "Bad API Key given"}})",
                  INVALID},
        ErrorCase{
            "TypeWithAuthenticationInMessage", 400,
            R"({"error": {"type": "Authentication_Error", "message": "Authentication needed"}})",
            INVALID},
        ErrorCase{"TypeWithOtherMessageIsTrimmed", 400,
                  R"({"error": {"type": "invalid_request_error", "message": "  Invalid size.  "}})",
                  IMAGE_ERROR("Invalid size.")},
        ErrorCase{"CodeInCapitals", 400,
                  R"({"error": {"code": "INVALID_API_KEY", "message": "m"}})", INVALID},
        ErrorCase{"CodeInvalidApiKeyError", 400, R"({"error": {"code": "invalid_api_key_error"}})",
                  INVALID},
        ErrorCase{"Code401NumberIsNotAuth", 400, R"({"error": {"code": 401, "message": "Nope"}})",
                  IMAGE_ERROR("Nope")},
        ErrorCase{"PhraseMissingBearer", 400, R"({"error": {"message": "Missing bearer token"}})",
                  INVALID},
        ErrorCase{"PhraseOnlyInOpenRouterListIsNot", 400,
                  R"({"error": {"message": "Invalid token"}})", IMAGE_ERROR("Invalid token")},
        ErrorCase{"TopLevelMessageTrimmed", 400, R"({"message": "  Prompt too long \n"})",
                  IMAGE_ERROR("Prompt too long")},
        ErrorCase{"ErrorStringIsNotUsed", 400, R"({"error": "Something bad"})",
                  IMAGE_ERROR("OpenAI request failed (400).")},
        ErrorCase{"ErrorObjectWinsOverTopLevel", 400,
                  R"({"error": {"message": "inner"}, "message": "outer"})", IMAGE_ERROR("inner")},
        ErrorCase{"BlankMessage", 422, R"({"error": {"message": "   "}})",
                  IMAGE_ERROR("OpenAI request failed (422).")},
        ErrorCase{"NumberMessage", 400, R"({"error": {"message": 7}})", IMAGE_ERROR("7")},
        ErrorCase{"Html", 404, "<html>Not found</html>",
                  IMAGE_ERROR("OpenAI request failed (404).")},
        ErrorCase{"NotUtf8", 400, "{\"message\": \"\xff\"}",
                  IMAGE_ERROR("OpenAI request failed (400).")},
        ErrorCase{"RedirectIsAnError", 302, "", IMAGE_ERROR("OpenAI request failed (302).")},
        ErrorCase{"MessageWithNulKeptWhole", 307, R"({"error":{"message":"a\u0000b"}})",
                  IMAGE_ERROR(std::string("a\0b", 3))},
        ErrorCase{"NoContentIsSuccessWithoutJson", 204, "",
                  IMAGE_ERROR("Invalid response from OpenAI.")},
        ErrorCase{"Status429", 429, R"({"error": {"message": "slow"}})",
                  IMAGE_ERROR("Rate limit exceeded. Please wait and try again.")},
        ErrorCase{"Status429WithAuthPhrase", 429, R"({"error": {"message": "Unauthorized"}})",
                  INVALID},
        ErrorCase{"Status500", 500, "", IMAGE_ERROR("Server unavailable. Please try again later.")},
        ErrorCase{"Status502WithMessage", 502, R"({"error": {"message": "bad gateway"}})",
                  IMAGE_ERROR("Server unavailable. Please try again later.")}),
    [](const testing::TestParamInfo<ErrorCase>& info) { return info.param.name; });

// About 250 characters, under the 300-code-point cut, so it reaches the user whole.
const std::string VERIFY_ORGANIZATION =
    "Your organization must be verified to use the model `gpt-image-1`. Please go to: "
    "https://platform.openai.com/settings/organization/general and click on Verify "
    "Organization. If you just verified, it can take up to 15 minutes for access to propagate.";

// Each é is two bytes in UTF-8, so the cut must count code points: 400 of them are cut to 297 plus
// "...", and 300 of them, 600 bytes, pass whole.
std::string long_text(std::size_t code_points) {
    std::string text;
    for (std::size_t i = 0; i < code_points; ++i) {
        text += "\xc3\xa9";  // é
    }
    return text;
}

// A 403 whose reason is not about the key, shown with that reason after the fixed prefix.
const auto DENIED = [](std::string reason) {
    return failure("InvalidApiKeyError", "❌ Access denied: " + std::move(reason));
};

// A 403 still stops the batch as a rejected key does; what it tells the user depends on whether
// the service's own words are about the key.
INSTANTIATE_TEST_SUITE_P(
    Refusals, OpenAIErrorAnswers,
    testing::Values(
        ErrorCase{"OrganizationNotVerified", 403,
                  Json{{"error",
                        {{"message", VERIFY_ORGANIZATION},
                         {"type", "invalid_request_error"},
                         {"param", nullptr},
                         {"code", nullptr}}}}
                      .dump(),
                  DENIED(VERIFY_ORGANIZATION)},
        ErrorCase{"CountryNotServed", 403,
                  R"({"error": {"code": "unsupported_country_region_territory",
                      "message": "Country, region, or territory not supported",
                      "param": null, "type": "request_forbidden"}})",
                  DENIED("Country, region, or territory not supported")},
        ErrorCase{"ReasonIsTrimmed", 403, R"({"message": "  Region not supported \n"})",
                  DENIED("Region not supported")},
        ErrorCase{"LongReasonIsCut", 403, R"({"error": {"message": ")" + long_text(400) + R"("}})",
                  DENIED(long_text(297) + "...")},
        ErrorCase{"ReasonOfExactlyTheLengthIsWhole", 403,
                  R"({"error": {"message": ")" + long_text(300) + R"("}})", DENIED(long_text(300))},
        ErrorCase{"WordsNearAuthAreNotAboutTheKey", 403,
                  R"({"error": {"message": "Only the author may use OAuth apps"}})",
                  DENIED("Only the author may use OAuth apps")},
        ErrorCase{"AboutTheApiKey", 403,
                  R"({"error": {"message": "Incorrect API key provided: sk-abc***"}})", INVALID},
        ErrorCase{"AboutAuthentication", 403,
                  R"({"error": {"message": "Authentication required"}})", INVALID},
        ErrorCase{"AboutAuth", 403, R"({"error": {"message": "Bad auth header"}})", INVALID},
        ErrorCase{"AuthPhrase", 403, R"({"error": {"message": "Unauthorized request"}})", INVALID},
        ErrorCase{"AuthCode", 403,
                  R"({"error": {"code": "invalid_api_key", "message": "Not allowed"}})", INVALID},
        ErrorCase{"NoMessage", 403, R"({"error": {"type": "forbidden"}})", INVALID},
        ErrorCase{"BlankMessage", 403, R"({"error": {"message": "  "}})", INVALID},
        ErrorCase{"NotJson", 403, "<html>Forbidden</html>", INVALID},
        ErrorCase{"Empty", 403, "", INVALID}),
    [](const testing::TestParamInfo<ErrorCase>& info) { return info.param.name; });

struct AnswerCase {
    const char* name;
    std::string body;  // "{URL}" stands for the download address
    Outcome expected;
};

// Readable test names in reports.
void PrintTo(const AnswerCase& c, std::ostream* os) {
    *os << c.name;
}

class OpenAISuccessAnswers : public testing::TestWithParam<AnswerCase> {};

// The five characters of the marker are replaced by the server's download address.
TEST_P(OpenAISuccessAnswers, ExtractTheImage) {
    StandInServer server;
    std::string body = GetParam().body;
    if (const auto at = body.find("{URL}"); at != std::string::npos) {
        body.replace(at, 5, server.url(DOWNLOAD_PATH));
    }
    server.set_default(PATH, ScriptedAnswer::text(body, 200, "application/json"));
    server.set_default(DOWNLOAD_PATH, ScriptedAnswer::bytes(DOWNLOADED));
    EXPECT_EQ(request(server), GetParam().expected);
    // Whether or not a download happened, none may carry the Authorization header.
    for (const auto& download : server.requests_to(DOWNLOAD_PATH)) {
        EXPECT_FALSE(download.has_header("Authorization"));
    }
}

const std::string B64 = test::base64_encode(PNG);

// b64_json is used before url, and an empty b64_json falls through to the url. Base64 that fails
// to decode or is not a string is a decode error, while text without base64 characters is reported
// as no image data, like an empty or missing data list. A body that is not JSON, a first entry
// that is not an object and an entry with neither member set each have their own text.
INSTANTIATE_TEST_SUITE_P(
    Table, OpenAISuccessAnswers,
    testing::Values(
        AnswerCase{"B64", R"({"data": [{"b64_json": ")" + B64 + R"("}]})", ok(PNG)},
        AnswerCase{"B64BeforeUrl", R"({"data": [{"url": "{URL}", "b64_json": ")" + B64 + R"("}]})",
                   ok(PNG)},
        AnswerCase{"EmptyB64ThenUrl", R"({"data": [{"b64_json": "", "url": "{URL}"}]})",
                   ok(DOWNLOADED)},
        AnswerCase{"B64Broken", R"({"data": [{"b64_json": "TWFuT"}]})",
                   IMAGE_ERROR("Failed to decode image data.")},
        AnswerCase{"B64NotAString", R"({"data": [{"b64_json": [1]}]})",
                   IMAGE_ERROR("Failed to decode image data.")},
        AnswerCase{"B64WithoutBase64Characters", R"({"data": [{"b64_json": "!!!"}]})",
                   IMAGE_ERROR("OpenAI returned no image data.")},
        AnswerCase{"NotJson", "<html>ok</html>", IMAGE_ERROR("Invalid response from OpenAI.")},
        AnswerCase{"Empty", "", IMAGE_ERROR("Invalid response from OpenAI.")},
        AnswerCase{"DataEmpty", R"({"data": []})", IMAGE_ERROR("OpenAI returned no image data.")},
        AnswerCase{"NoData", R"({"created": 1})", IMAGE_ERROR("OpenAI returned no image data.")},
        AnswerCase{"FirstNotAnObject", R"({"data": [null]})",
                   IMAGE_ERROR("Unexpected OpenAI image payload.")},
        AnswerCase{"NothingSet", R"({"data": [{"b64_json": null, "url": ""}]})",
                   IMAGE_ERROR("OpenAI response missing image content.")}),
    [](const testing::TestParamInfo<AnswerCase>& info) { return info.param.name; });

struct DownloadCase {
    const char* name;
    ScriptedAnswer answer;
    Outcome expected;
};

// Readable test names in reports.
void PrintTo(const DownloadCase& c, std::ostream* os) {
    *os << c.name;
}

class OpenAIDownloads : public testing::TestWithParam<DownloadCase> {};

// The generation answer only points to the download, so each case tests the download alone; the
// 1000 ms limit ends a stall quickly.
TEST_P(OpenAIDownloads, MapStatusAndTransport) {
    StandInServer server;
    server.set_default(PATH,
                       ScriptedAnswer::json({{"data", {{{"url", server.url(DOWNLOAD_PATH)}}}}}));
    server.set_default(DOWNLOAD_PATH, GetParam().answer);
    EXPECT_EQ(request(server, 1000ms), GetParam().expected);
    const auto downloads = server.requests_to(DOWNLOAD_PATH);
    // Exactly one request reaches the download address in every case, the redirect included.
    ASSERT_EQ(downloads.size(), 1u);
    EXPECT_FALSE(downloads[0].has_header("Authorization"));
}

// A redirect fails like a 404, a stall within the shorter limit becomes the timeout text, and a
// connection cut mid-body becomes a NetworkError.
INSTANTIATE_TEST_SUITE_P(
    Table, OpenAIDownloads,
    testing::Values(
        DownloadCase{"Ok", ScriptedAnswer::bytes(DOWNLOADED), ok(DOWNLOADED)},
        DownloadCase{"Redirect", ScriptedAnswer::redirect("https://127.0.0.1:1/x", 302, "body"),
                     IMAGE_ERROR("Failed to download generated image.")},
        DownloadCase{"NotFound", ScriptedAnswer::text("no", 404),
                     IMAGE_ERROR("Failed to download generated image.")},
        // An empty download is no image: saving it would count an empty file as generated.
        DownloadCase{"NoContent", ScriptedAnswer::bytes("", 204),
                     IMAGE_ERROR("OpenAI returned no image data.")},
        DownloadCase{"Stalled", ScriptedAnswer::stall(), TIMED_OUT},
        DownloadCase{"Dropped", ScriptedAnswer::drop_mid_body(std::string(80000, 'q')), NETWORK}),
    [](const testing::TestParamInfo<DownloadCase>& info) { return info.param.name; });

// Failures of the generation request itself: a stall times out, and a connection cut mid-body is a
// network error, as is a server certificate that fails verification. That last case fails before
// any request reaches the server.
TEST(OpenAITransport, FailuresOfThePostAreMapped) {
    {
        StandInServer server;
        server.set_default(PATH, ScriptedAnswer::stall());
        EXPECT_EQ(request(server, 1000ms), TIMED_OUT);
    }
    {
        StandInServer server;
        server.set_default(PATH, ScriptedAnswer::drop_mid_body(std::string(80000, '{')));
        EXPECT_EQ(request(server), NETWORK);
    }
    {
        StandInServer server(test::Transport::HttpsUntrusted);
        EXPECT_EQ(request(server), NETWORK);
        EXPECT_TRUE(server.requests().empty());
    }
    // unused_local_port gives a port nothing listens on, so the connection is refused.
    const ConnectionSettings refused{
        "https://127.0.0.1:" + std::to_string(test::unused_local_port()), 10s, ""};
    EXPECT_EQ(test::outcome_of([&] {
                  // The aspect ratio is left to its default here.
                  return OpenAIService("gpt-image-1", refused).generate_image("p", API_KEY);
              }),
              NETWORK);
}

// Making an image can take minutes: the wait for the generation answer has a longer limit than
// connecting and sending, while a download (the image already exists) keeps the shorter one.
TEST(OpenAITimeLimits, OnlyTheGenerationAnswerWaitsLonger) {
    ScriptedAnswer late_image =
        ScriptedAnswer::json({{"data", {{{"b64_json", test::base64_encode(PNG)}}}}});
    // Two seconds is past the 1000 ms connect-and-send limit but within the ten-second answer
    // limit, so the image arrives.
    late_image.delay = 2000ms;
    {
        StandInServer server;
        server.set_default(PATH, late_image);
        ConnectionSettings settings = server.connection(1000ms);
        settings.answer_time_limit = 10s;
        EXPECT_EQ(request(settings), ok(PNG));
    }
    {
        StandInServer server;
        server.set_default(PATH, ScriptedAnswer::stall());
        ConnectionSettings settings = server.connection(10s);
        // Reversed: a generous general limit, but the one-second answer limit ends the stall.
        settings.answer_time_limit = 1000ms;
        EXPECT_EQ(request(settings), TIMED_OUT);
    }
    {
        StandInServer server;
        server.set_default(
            PATH, ScriptedAnswer::json({{"data", {{{"url", server.url(DOWNLOAD_PATH)}}}}}));
        // libcurl looks at an idle transfer about once a second: well past the limit.
        ScriptedAnswer late_download = ScriptedAnswer::bytes(DOWNLOADED);
        // The download keeps the 1000 ms limit though the answer limit is ten seconds, so a
        // 3.5-second delay times out.
        late_download.delay = 3500ms;
        server.set_default(DOWNLOAD_PATH, late_download);
        ConnectionSettings settings = server.connection(1000ms);
        settings.answer_time_limit = 10s;
        EXPECT_EQ(request(settings), TIMED_OUT);
    }
}

// A newline in the key cannot go into a header, so the request is refused before sending. No
// request arrives, and the error keeps its own kind instead of becoming a network error.
TEST(OpenAITransport, KeyThatCannotBeAHeaderIsNotMapped) {
    StandInServer server;
    const Outcome outcome = test::outcome_of([&] {
        return OpenAIService("gpt-image-1", server.connection()).generate_image("p", "k\ny");
    });
    EXPECT_EQ(outcome.kind, "RequestRefusedError");
    EXPECT_TRUE(server.requests().empty());
}

// map_openai_network_error returns an exception pointer, and rethrowing it reveals the kind.
// Timeouts and answers over the size limit become ImageGenerationError, while connection errors
// and a plain TransportError become NetworkError, each with a fixed text.
TEST(OpenAITransport, MappingFunctionTellsTimeoutsApart) {
    // Only these two kinds are caught; any other escapes the lambda and fails the test.
    const auto kind_of = [](const TransportError& error) {
        try {
            std::rethrow_exception(map_openai_network_error(error));
        } catch (const ImageGenerationError& e) {
            return "image:" + std::string(e.what());
        } catch (const NetworkError& e) {
            return "network:" + std::string(e.what());
        }
    };
    EXPECT_EQ(kind_of(TimeoutError("t")), "image:Request timed out. Please try again.");
    EXPECT_EQ(kind_of(ConnectionError("c")),
              "network:Network error. Please check your connection.");
    EXPECT_EQ(kind_of(TransportError("o")), "network:Network error. Please check your connection.");
    EXPECT_EQ(kind_of(AnswerTooLargeError("l")), "image:The service's answer is too large.");
}

}  // namespace
}  // namespace orvanta
