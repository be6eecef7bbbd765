#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>

#include "core/providers/openrouter_service.h"
#include "core/text/base64.h"
#include "support/log_capture.h"
#include "support/stand_in_server.h"
#include "support/test_data.h"

namespace orvanta {
namespace {

using namespace std::chrono_literals;
using test::failure;
using test::ok;
using test::Outcome;
using test::ScriptedAnswer;
using test::StandInServer;

constexpr const char* IMAGES_PATH = "/api/v1/images";
constexpr const char* CHAT_PATH = "/api/v1/chat/completions";
constexpr const char* DOWNLOAD_PATH = "/files/generated.png";
// This key is sent with the request, and the tests check that no download request carries an
// Authorization header.
constexpr const char* API_KEY = "sk-or-key";

// Three fake PNGs of different sizes, so an expected outcome shows which source gave the bytes.
// PNG comes from Base64, OTHER_PNG from chat content, and DOWNLOADED from the download address.
const std::string PNG = test::fake_png(200);
const std::string B64 = test::base64_encode(PNG);
const std::string OTHER_PNG = test::fake_png(120);
const std::string DOWNLOADED = test::fake_png(90);
// Stands for the download address; replaced with the stand-in's own address when served.
const std::string DOWNLOAD_URL = "https://DOWNLOAD";

// Builds the ImageGenerationError outcome with the given message. The constants below reuse it.
const auto IMAGE_ERROR = [](std::string message) {
    return failure("ImageGenerationError", std::move(message));
};
const Outcome DECODE_FAILED = IMAGE_ERROR("Failed to decode image data from OpenRouter.");
const Outcome NO_DATA = IMAGE_ERROR("No image data returned from OpenRouter.");
const Outcome UNEXPECTED = IMAGE_ERROR("Unexpected image response format from OpenRouter.");
const Outcome MISSING = IMAGE_ERROR("OpenRouter response missing image content.");

// What the lenient rule makes of the whole text: for references that must not be taken for a
// data URL or an address.
Outcome as_plain_base64(const std::string& text) {
    // lenient_base64_decode gives nullopt when the text cannot be decoded. The expected outcome is
    // therefore the decoded bytes of the whole text, or DECODE_FAILED, and is never hard-coded.
    std::optional<std::string> bytes = lenient_base64_decode(text);
    return bytes ? ok(*bytes) : DECODE_FAILED;
}

std::string with_download_address(std::string text, const StandInServer& server) {
    for (std::size_t at = text.find(DOWNLOAD_URL); at != std::string::npos;
         at = text.find(DOWNLOAD_URL)) {
        text.replace(at, DOWNLOAD_URL.size(), server.url(DOWNLOAD_PATH));
    }
    return text;
}

// One table row. name becomes the gtest parameter name. answer is the JSON body that is served.
// downloads says whether exactly one request to DOWNLOAD_PATH is expected, rather than none.
struct AnswerCase {
    const char* name;
    Json answer;
    Outcome expected;
    bool downloads = false;
};

// Readable test names in reports.
void PrintTo(const AnswerCase& c, std::ostream* os) {
    *os << c.name;
}

// Serves `answer` on the endpoint of `model` (and an image at the download address), runs one
// request and reports its outcome.
Outcome run_answer(const std::string& model, const Json& answer, StandInServer& server) {
    // Only the endpoint picked by uses_chat_completions_for_aspect_ratio(model) gets the answer.
    // If the service calls the other endpoint, the outcome will not match.
    server.set_default(uses_chat_completions_for_aspect_ratio(model) ? CHAT_PATH : IMAGES_PATH,
                       ScriptedAnswer::text(with_download_address(answer.dump(), server), 200,
                                            "application/json"));
    // The download path is always served, so an unwanted download shows up in the request count
    // and not as a failed outcome.
    server.set_default(DOWNLOAD_PATH, ScriptedAnswer::bytes(DOWNLOADED));
    return test::outcome_of([&] {
        // The prompt "p" and the ratio "1:1" are fixed; only the answer varies.
        return OpenRouterService(model, server.connection()).generate_image("p", API_KEY, "1:1");
    });
}

void expect_case(const std::string& model, const AnswerCase& c) {
    // A fresh server for each case, so request counts never carry over between rows.
    StandInServer server;
    EXPECT_EQ(run_answer(model, c.answer, server), c.expected);
    const auto downloads = server.requests_to(DOWNLOAD_PATH);
    EXPECT_EQ(downloads.size(), c.downloads ? 1u : 0u);
    for (const auto& download : downloads) {
        EXPECT_EQ(download.method, "GET");
        // The OpenRouter key must not be forwarded to the address the image is fetched from.
        EXPECT_FALSE(download.has_header("Authorization"));
    }
}

class OpenRouterImagesAnswers : public testing::TestWithParam<AnswerCase> {};

TEST_P(OpenRouterImagesAnswers, ExtractTheImage) {
    // Rows in this table use the {"data": [...]} shape served for this model.
    expect_case("google/gemini-2.5-flash-image", GetParam());
}

// Only the first element of data is read. Within it, a non-empty b64_json is used before url, and
// an empty one falls back to downloading the url. A data URL in b64_json is decoded leniently as a
// whole. A missing, empty or non-array data gives NO_DATA, and a non-object first element gives
// UNEXPECTED. Text that decodes to no bytes, or a null b64_json with an empty url, gives the
// "Empty image data" error, while truncated or non-ASCII text fails to decode.
INSTANTIATE_TEST_SUITE_P(
    Table, OpenRouterImagesAnswers,
    testing::Values(
        AnswerCase{"B64", {{"data", {{{"b64_json", B64}}}}}, ok(PNG)},
        AnswerCase{
            "B64BeforeUrl", {{"data", {{{"url", DOWNLOAD_URL}, {"b64_json", B64}}}}}, ok(PNG)},
        AnswerCase{"EmptyB64FallsBackToUrl",
                   {{"data", {{{"b64_json", ""}, {"url", DOWNLOAD_URL}}}}},
                   ok(DOWNLOADED),
                   true},
        AnswerCase{"OnlyTheFirstElementCounts",
                   {{"data", {{{"b64_json", ""}}, {{"b64_json", B64}}}}},
                   IMAGE_ERROR("Empty image data returned from OpenRouter.")},
        AnswerCase{"B64IsADataUrlNotRecognised",
                   {{"data", {{{"b64_json", "data:image/png;base64," + B64}}}}},
                   as_plain_base64(("data:image/png;base64," + B64))},
        AnswerCase{"B64NotAString", {{"data", {{{"b64_json", 12345}}}}}, DECODE_FAILED},
        // Decodes to nothing: no image, never an empty file counted as saved.
        AnswerCase{"B64WithoutBase64Characters",
                   {{"data", {{{"b64_json", "!!!"}}}}},
                   IMAGE_ERROR("Empty image data returned from OpenRouter.")},
        AnswerCase{"B64Truncated", {{"data", {{{"b64_json", "TWFuT"}}}}}, DECODE_FAILED},
        AnswerCase{"B64NonAscii", {{"data", {{{"b64_json", "TWFu\u00e9"}}}}}, DECODE_FAILED},
        AnswerCase{"DataEmpty", {{"data", Json::array()}}, NO_DATA},
        AnswerCase{"DataNotAnArray", {{"data", {{"b64_json", B64}}}}, NO_DATA},
        AnswerCase{"NoDataButAnErrorObject", {{"error", {{"message", "quota"}}}}, NO_DATA},
        AnswerCase{"AnswerIsAnArray", Json::array({1}), NO_DATA},
        AnswerCase{"FirstElementNotAnObject", {{"data", {"x"}}}, UNEXPECTED},
        AnswerCase{"NeitherB64NorUrl",
                   {{"data", {{{"b64_json", nullptr}, {"url", ""}}}}},
                   IMAGE_ERROR("Empty image data returned from OpenRouter.")}),
    [](const testing::TestParamInfo<AnswerCase>& info) { return info.param.name; });

// Wraps a message in the chat-completions shape with a single choice.
Json chat_answer(const Json& message) {
    return {{"choices", {{{"message", message}}}}};
}

// Builds a content part of type image_url. url is a Json so rows can also pass a number.
Json image_item(const Json& url) {
    return {{"type", "image_url"}, {"image_url", {{"url", url}}}};
}

const std::string DATA_URL = "data:image/png;base64," + B64;

// Splits text into lines of width characters, each ending in "\n". For example, "abcdefg" with
// width 3 gives "abc\ndef\ng\n".
std::string wrapped(const std::string& text, std::size_t width) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); i += width) {
        out += text.substr(i, width) + "\n";
    }
    return out;
}

class OpenRouterChatAnswers : public testing::TestWithParam<AnswerCase> {};

TEST_P(OpenRouterChatAnswers, ExtractTheImage) {
    // Rows in this table use the chat-completions shape served for this model.
    expect_case("black-forest-labs/flux.2-pro", GetParam());
}

// message.images is read before message.content, and content is used only when images is empty or
// is not an array. Items in images are skipped when they are not objects, when image_url is not an
// object, or when url is empty, and their type is ignored. Content parts, however, need type to be
// exactly "image_url". The first usable reference decides the outcome, even if it then fails to
// decode. A number reference is decoded as its text. With no choices the result is NO_DATA, and
// with a non-object choice or message it is UNEXPECTED.
INSTANTIATE_TEST_SUITE_P(
    Table, OpenRouterChatAnswers,
    testing::Values(
        AnswerCase{"ImagesDataUrl", chat_answer({{"images", {image_item(DATA_URL)}}}), ok(PNG)},
        AnswerCase{"ImagesBeforeContent",
                   chat_answer({{"images", {image_item(DATA_URL)}},
                                {"content",
                                 {image_item("data:image/png;base64," +
                                             test::base64_encode(OTHER_PNG))}}}),
                   ok(PNG)},
        AnswerCase{"EmptyImagesThenContentDataUrl",
                   chat_answer({{"images", Json::array()}, {"content", {image_item(DATA_URL)}}}),
                   ok(PNG)},
        AnswerCase{"UnusableImagesAreSkipped",
                   chat_answer({{"images",
                                 {"text", Json{{"image_url", "not an object"}},
                                  Json{{"image_url", {{"url", ""}}}}, image_item(DATA_URL)}}}),
                   ok(PNG)},
        AnswerCase{
            "ImagesTypeIsNotLookedAt",
            chat_answer({{"images", {{{"type", "other"}, {"image_url", {{"url", DATA_URL}}}}}}}),
            ok(PNG)},
        AnswerCase{
            "FirstUsableReferenceDecidesEvenWhenBroken",
            chat_answer({{"images",
                          {image_item("data:image/png;base64,@@@T"), image_item(DATA_URL)}}}),
            DECODE_FAILED},
        AnswerCase{
            "ContentPartNeedsTypeImageUrl",
            chat_answer({{"content",
                          {Json{{"type", "text"}, {"image_url", {{"url", DATA_URL}}}},
                           Json{{"type", "IMAGE_URL"}, {"image_url", {{"url", DATA_URL}}}}}}}),
            MISSING},
        AnswerCase{"ContentStringIsIgnored", chat_answer({{"content", "Here is your image!"}}),
                   MISSING},
        AnswerCase{
            "ImagesNotAnArrayFallsToContent",
            chat_answer({{"images", image_item(DATA_URL)}, {"content", {image_item(DATA_URL)}}}),
            ok(PNG)},
        AnswerCase{"NothingUsable", chat_answer(Json::object()), MISSING},
        AnswerCase{"HttpsReferenceIsDownloaded",
                   chat_answer({{"images", {image_item(DOWNLOAD_URL)}}}), ok(DOWNLOADED), true},
        AnswerCase{"PlainBase64Reference", chat_answer({{"images", {image_item(B64)}}}), ok(PNG)},
        AnswerCase{
            "DataUrlBrokenOverLines",
            chat_answer({{"images", {image_item("data:image/png;base64," + wrapped(B64, 60))}}}),
            ok(PNG)},
        AnswerCase{"DataUrlWithSurroundingWhitespace",
                   chat_answer({{"images", {image_item("\n  " + DATA_URL + "  \n")}}}), ok(PNG)},
        AnswerCase{"NumberReferenceIsDecodedAsText", chat_answer({{"images", {image_item(1234)}}}),
                   as_plain_base64(("1234"))},
        AnswerCase{"NonAsciiReference", chat_answer({{"images", {image_item("TWFu\u00e9")}}}),
                   DECODE_FAILED},
        AnswerCase{"NoChoices", Json{{"choices", Json::array()}}, NO_DATA},
        AnswerCase{"ErrorObjectWithoutChoices", Json{{"error", {{"message", "x"}}}}, NO_DATA},
        AnswerCase{"ChoiceNotAnObject", Json{{"choices", {"x"}}}, UNEXPECTED},
        AnswerCase{"MessageNotAnObject", Json{{"choices", {{{"message", "hi"}}}}}, UNEXPECTED}),
    [](const testing::TestParamInfo<AnswerCase>& info) { return info.param.name; });

// A single image reference, served as the only item of message.images.
struct ReferenceCase {
    const char* name;
    std::string reference;
    Outcome expected;
};

// Readable test names in reports.
void PrintTo(const ReferenceCase& c, std::ostream* os) {
    *os << c.name;
}

class OpenRouterImageReferences : public testing::TestWithParam<ReferenceCase> {};

// The data-URL rule: scheme in lower case, a media type without ";", then ";base64,".
TEST_P(OpenRouterImageReferences, AreDecodedByTheDataUrlRule) {
    StandInServer server;
    EXPECT_EQ(run_answer("black-forest-labs/flux.2-pro",
                         chat_answer({{"images", {image_item(GetParam().reference)}}}), server),
              GetParam().expected);
    // None of these references, not even the https-like ones, may lead to a download.
    EXPECT_TRUE(server.requests_to(DOWNLOAD_PATH).empty());
}

// The data-URL rule applies to the lower-case scheme with a plain media type, and a line break
// inside the media type still gives the PNG. Any other form is decoded leniently as a whole. An
// empty or broken payload after the marker gives DECODE_FAILED, not an empty image.
INSTANTIATE_TEST_SUITE_P(
    Table, OpenRouterImageReferences,
    testing::Values(
        // Decoded as plain Base64 as a whole: scheme, media type and "base64" count as data.
        ReferenceCase{"CapitalScheme", "DATA:image/png;base64," + B64,
                      as_plain_base64(("DATA:image/png;base64," + B64))},
        ReferenceCase{"ParameterBeforeBase64", "data:image/png;charset=utf-8;base64," + B64,
                      as_plain_base64(("data:image/png;charset=utf-8;base64," + B64))},
        ReferenceCase{"CapitalSchemeShortPayload",
                      "DATA:image/x;base64,AAA=", as_plain_base64(("DATA:image/x;base64,AAA="))},
        ReferenceCase{"NoMediaType", "data:;base64," + B64,
                      as_plain_base64(("data:;base64," + B64))},
        ReferenceCase{"NothingAfterMarker", "data:image/png;base64,", DECODE_FAILED},
        ReferenceCase{"BrokenPayload", "data:image/png;base64,TWFuT", DECODE_FAILED},
        ReferenceCase{"LineBreakInMediaType", "data:image\n/png;base64," + B64, ok(PNG)},
        // Not downloaded: the address test looks at the reference as received.
        ReferenceCase{"SpaceBeforeAddress", " https://127.0.0.1/x.png",
                      as_plain_base64((" https://127.0.0.1/x.png"))},
        ReferenceCase{"CapitalHttps", "HTTPS://127.0.0.1/abc",
                      as_plain_base64(("HTTPS://127.0.0.1/abc"))},
        ReferenceCase{"FileAddressIsNotFetched", "file:///etc/passwd", DECODE_FAILED}),
    [](const testing::TestParamInfo<ReferenceCase>& info) { return info.param.name; });

// A scripted download answer. log_lines lists prefixes that must each start some captured log
// line.
struct DownloadCase {
    const char* name;
    ScriptedAnswer answer;
    Outcome expected;
    std::vector<std::string> log_lines;  // lines that must appear, by prefix
};

// Readable test names in reports.
void PrintTo(const DownloadCase& c, std::ostream* os) {
    *os << c.name;
}

// The same NetworkError text is used for dropped connections, stalled downloads and refused
// non-web addresses.
const Outcome UNREACHABLE =
    failure("NetworkError", "Could not reach OpenRouter. Please check your network and try again.");

class OpenRouterDownloads : public testing::TestWithParam<DownloadCase> {};

TEST_P(OpenRouterDownloads, MapStatusAndTransport) {
    StandInServer server;
    // The images answer points url at the server's own download path, so the download is always
    // attempted once.
    server.set_default(IMAGES_PATH,
                       ScriptedAnswer::json({{"data", {{{"url", server.url(DOWNLOAD_PATH)}}}}}));
    server.set_default(DOWNLOAD_PATH, GetParam().answer);
    // Captures log lines during the request, for the prefix checks below.
    test::LogCapture log;

    const Outcome outcome = test::outcome_of([&] {
        // The 1000ms given to the connection is what lets the Stalled row end as a time-out.
        return OpenRouterService("recraft-ai/recraft-v3", server.connection(1000ms))
            .generate_image("p", API_KEY, "1:1");
    });

    EXPECT_EQ(outcome, GetParam().expected);
    for (const std::string& line : GetParam().log_lines) {
        // On failure, prints the missing prefix and the whole captured log.
        EXPECT_TRUE(log.has_line_starting_with(line)) << line << "\n" << log.text();
    }
    const auto downloads = server.requests_to(DOWNLOAD_PATH);
    // ASSERT rather than EXPECT, because downloads[0] is read next.
    ASSERT_EQ(downloads.size(), 1u);
    EXPECT_FALSE(downloads[0].has_header("Authorization"));
}

// A redirect is not followed: the 302 body itself becomes the image. Status 399 counts as success
// while 404 fails and logs the error body. An empty body gives the "Empty image data" error
// instead of saving an empty file.
INSTANTIATE_TEST_SUITE_P(
    Table, OpenRouterDownloads,
    testing::Values(DownloadCase{"Ok",
                                 ScriptedAnswer::bytes(DOWNLOADED),
                                 ok(DOWNLOADED),
                                 {"[OpenRouter] Image download HTTP 200"}},
                    DownloadCase{"NotFound",
                                 ScriptedAnswer::text("<h1>gone</h1>", 404),
                                 failure("ImageGenerationError",
                                         "Failed to download generated image (HTTP 404)."),
                                 {"[OpenRouter] Image download HTTP 404",
                                  "[OpenRouter] Image download error body: <h1>gone</h1>"}},
                    DownloadCase{
                        "RedirectBodyIsTheImage",
                        ScriptedAnswer::redirect("https://127.0.0.1:1/other.png", 302, "302-body"),
                        ok("302-body"),
                        {"[OpenRouter] Image download HTTP 302"}},
                    DownloadCase{"EmptyDownload",
                                 ScriptedAnswer::bytes("", 200),
                                 IMAGE_ERROR("Empty image data returned from OpenRouter."),
                                 {"[OpenRouter] Image download HTTP 200"}},
                    DownloadCase{"Status399IsNotAnError",
                                 ScriptedAnswer::bytes("odd", 399),
                                 ok("odd"),
                                 {"[OpenRouter] Image download HTTP 399"}},
                    DownloadCase{"DroppedMidBody",
                                 ScriptedAnswer::drop_mid_body(std::string(90000, 'p')),
                                 UNREACHABLE,
                                 {"[OpenRouter] Image download failed: "}},
                    // A download time-out gets the same text, not the request's time-out text.
                    DownloadCase{"Stalled",
                                 ScriptedAnswer::stall(),
                                 UNREACHABLE,
                                 {"[OpenRouter] Image download failed: "}}),
    [](const testing::TestParamInfo<DownloadCase>& info) { return info.param.name; });

TEST(OpenRouterDownloadAddress, NonWebAddressInAnswerIsRefused) {
    // Refused addresses: a file address, an ftp address and a non-string url. Each one gets its
    // own server and log capture.
    for (const Json& url : {Json("file:///etc/passwd"), Json("ftp://127.0.0.1/x"), Json(7)}) {
        StandInServer server;
        server.set_default(IMAGES_PATH, ScriptedAnswer::json({{"data", {{{"url", url}}}}}));
        test::LogCapture log;
        const Outcome outcome = test::outcome_of([&] {
            return OpenRouterService("recraft-ai/recraft-v3", server.connection())
                .generate_image("p", API_KEY, "1:1");
        });
        // Streaming url names the failing value in the report.
        EXPECT_EQ(outcome, UNREACHABLE) << url;
        EXPECT_TRUE(log.has_line_starting_with("[OpenRouter] Image download failed: ")) << url;
    }
}

}  // namespace
}  // namespace orvanta
