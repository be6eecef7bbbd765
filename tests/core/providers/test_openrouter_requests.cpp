/*
 * Checks the requests the OpenRouter path sends when all goes well: the endpoint and model chosen
 * for each display name by the providers::openrouter adapter, the exact body and headers of both
 * endpoints, aspect ratio cleaning, the style suffix, and the adapter's registration and default
 * connection. answer_with_image scripts both endpoints with the same image so that any request
 * succeeds. Each test then reads the requests the server recorded and the lines LogCapture
 * collected.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "core/catalogue/style_enhancer.h"
#include "core/providers/adapters/openrouter.h"
#include "core/providers/exceptions.h"
#include "core/providers/openrouter_service.h"
#include "support/log_capture.h"
#include "support/stand_in_server.h"
#include "support/temp_folder.h"
#include "support/test_data.h"

namespace orvanta {
namespace {

using test::ScriptedAnswer;
using test::StandInServer;

// Distinctive, so the log can be searched for it; it may appear only in the Authorization header.
constexpr const char* API_KEY = "sk-or-test-0123456789";
constexpr const char* IMAGES_PATH = "/api/v1/images";
constexpr const char* CHAT_PATH = "/api/v1/chat/completions";

// Answers both endpoints with the same small image.
void answer_with_image(StandInServer& server, const std::string& png) {
    const std::string b64 = test::base64_encode(png);
    server.set_default(IMAGES_PATH, ScriptedAnswer::json({{"data", {{{"b64_json", b64}}}}}));
    server.set_default(
        CHAT_PATH,
        ScriptedAnswer::json(
            {{"choices",
              {{{"message",
                 {{"images", {{{"image_url", {{"url", "data:image/png;base64," + b64}}}}}}}}}}}}));
}

// chat is true when the mapped model must go to chat/completions rather than images.
struct ModelCase {
    std::string display_name;
    std::string sent_model;
    bool chat;
};

// Readable test names in reports.
void PrintTo(const ModelCase& c, std::ostream* os) {
    *os << '"' << c.display_name << '"';
}

class OpenRouterAdapterModels : public testing::TestWithParam<ModelCase> {};

// The adapter maps the display name, picks the endpoint by the identifier, and writes the bytes.
TEST_P(OpenRouterAdapterModels, SendsTheMappedModelToItsEndpoint) {
    const ModelCase& c = GetParam();
    StandInServer server;
    const std::string png = test::fake_png(300);
    answer_with_image(server, png);
    test::TempFolder folder;
    const auto output = folder / "image_001.png";

    // Arguments are prompt, output path, display name, ratio, style ("None" adds nothing), key and
    // connection.
    providers::openrouter::generate_image("A red fox", output, c.display_name, "16:9", "None",
                                          API_KEY, server.connection());

    const auto requests = server.requests();
    // Exactly one request: no retry and no second endpoint is tried.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].path, c.chat ? CHAT_PATH : IMAGES_PATH);
    EXPECT_EQ(requests[0].json()["model"], c.sent_model);
    // The decoded bytes are written to the output file unchanged.
    EXPECT_EQ(test::read_bytes(output), png);
}

// Only the exact display names map; the case variant "flux dev", the other service's name and the
// empty name all fall back to gemini-3-pro-image-preview on the images endpoint.
INSTANTIATE_TEST_SUITE_P(
    Catalogue, OpenRouterAdapterModels,
    testing::Values(ModelCase{"FLUX Dev", "black-forest-labs/flux.2-pro", true},
                    ModelCase{"FLUX Schnell", "black-forest-labs/flux.2-flex", true},
                    ModelCase{"Recraft V3", "recraft-ai/recraft-v3", false},
                    ModelCase{"GPT Image", "openai/gpt-5-image", false},
                    ModelCase{"SDXL", "google/gemini-2.5-flash-image", false},
                    ModelCase{"Gemini 3 Pro Image", "google/gemini-3-pro-image-preview", false},
                    // Unknown names, including the other service's and a case variant: the
                    // default, a model the service serves today.
                    ModelCase{"GPT-Image-1", "google/gemini-3-pro-image-preview", false},
                    ModelCase{"flux dev", "google/gemini-3-pro-image-preview", false},
                    ModelCase{"", "google/gemini-3-pro-image-preview", false}));

TEST(OpenRouterRequest, ChatBodyAndHeadersAreExactlyThese) {
    StandInServer server;
    answer_with_image(server, test::fake_png());
    test::LogCapture log;

    // A prompt with non-ASCII characters, which must be sent unchanged inside messages[0].content.
    OpenRouterService("black-forest-labs/flux.2-pro", server.connection())
        .generate_image("Ein Fuchs im Schnee — ❄", API_KEY, "16:9");

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    const Json expected = Json::parse(R"({
        "model": "black-forest-labs/flux.2-pro",
        "messages": [{"role": "user", "content": "Ein Fuchs im Schnee — ❄"}],
        "modalities": ["image"],
        "image_config": {"aspect_ratio": "16:9", "image_size": "1K"}})");
    const Json sent = requests[0].json();
    // Equality alone would pass with members in another order; the dump comparison that follows
    // pins the order too.
    EXPECT_EQ(sent, expected);  // ordered: member order counts
    EXPECT_EQ(sent.dump(), expected.dump());

    EXPECT_EQ(requests[0].header("Authorization"), std::string("Bearer ") + API_KEY);
    EXPECT_EQ(requests[0].header("Content-Type"), "application/json");
    // The referer is the shared APP_HOME_PAGE constant, so both sides change together.
    EXPECT_EQ(requests[0].header("HTTP-Referer"), openrouter_service::APP_HOME_PAGE);
    EXPECT_EQ(requests[0].header("X-Title"), "Orvanta");

    const std::string& text = log.text();
    EXPECT_NE(text.find("Selected aspect ratio: 16:9\n"), std::string::npos);
    // The payload is logged pretty-printed with an indent of 2, exactly as dumps_json renders it.
    EXPECT_NE(text.find("Final request payload: " + dumps_json(expected, 2) + "\n"),
              std::string::npos);
    EXPECT_NE(text.find("[OpenRouter] chat/completions HTTP 200\n"), std::string::npos);
    EXPECT_EQ(text.find(API_KEY), std::string::npos);
}

TEST(OpenRouterRequest, ImagesBodyHasNOfOneAndNoChatMembers) {
    StandInServer server;
    answer_with_image(server, test::fake_png());
    test::LogCapture log;

    OpenRouterService("google/gemini-2.5-flash-image", server.connection())
        .generate_image("City at night", API_KEY, "9:16");

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    // The images body puts aspect_ratio at the top level with n of 1, and has no messages,
    // modalities or image_config.
    const Json expected = Json::parse(R"({"model": "google/gemini-2.5-flash-image",
        "prompt": "City at night", "aspect_ratio": "9:16", "n": 1})");
    // Compared as dumps, so member order and the absence of extra members both count.
    EXPECT_EQ(requests[0].json().dump(), expected.dump());
    EXPECT_TRUE(log.has_line("[OpenRouter] images HTTP 200"));
    EXPECT_EQ(log.text().find(API_KEY), std::string::npos);
}

struct RatioCase {
    std::string given;
    std::string sent;
};

// Readable test names in reports.
void PrintTo(const RatioCase& c, std::ostream* os) {
    *os << '"' << c.given << '"';
}

class OpenRouterAspectRatio : public testing::TestWithParam<RatioCase> {};

// The ratio is trimmed before it is mapped, but the log line shows it exactly as given.
TEST_P(OpenRouterAspectRatio, IsTrimmedMappedAndLoggedAsGiven) {
    StandInServer server;
    answer_with_image(server, test::fake_png());
    test::LogCapture log;

    OpenRouterService("black-forest-labs/flux.2-flex", server.connection())
        .generate_image("p", API_KEY, GetParam().given);

    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].json()["image_config"]["aspect_ratio"], GetParam().sent);
    EXPECT_TRUE(log.has_line("Selected aspect ratio: " + GetParam().given));
}

// Worked examples: "  9:16 " becomes "9:16", and so does a ratio wrapped in a wide space and a
// tab; "4:3", "" and "9 : 16" all fall back to "1:1".
INSTANTIATE_TEST_SUITE_P(Ratios, OpenRouterAspectRatio,
                         testing::Values(RatioCase{"9:16", "9:16"}, RatioCase{"16:9", "16:9"},
                                         RatioCase{"1:1", "1:1"}, RatioCase{"  9:16 ", "9:16"},
                                         RatioCase{"\xe3\x80\x80"
                                                   "16:9\t",
                                                   "16:9"},  // ideographic space
                                         RatioCase{"4:3", "1:1"}, RatioCase{"", "1:1"},
                                         RatioCase{"9 : 16", "1:1"}));

// The test is on "black-forest-labs/" with its slash, case-sensitive and with no trimming, so
// "black-forest-labs" alone is false.
TEST(OpenRouterRequest, EndpointChoiceIsAnExactCaseSensitivePrefixTest) {
    EXPECT_TRUE(uses_chat_completions_for_aspect_ratio("black-forest-labs/anything"));
    EXPECT_FALSE(uses_chat_completions_for_aspect_ratio("Black-Forest-Labs/flux.2-pro"));
    EXPECT_FALSE(uses_chat_completions_for_aspect_ratio(" black-forest-labs/flux.2-pro"));
    EXPECT_FALSE(uses_chat_completions_for_aspect_ratio("black-forest-labs"));
}

TEST(OpenRouterAdapter, AppliesTheStyleSuffixToThePromptSent) {
    StandInServer server;
    answer_with_image(server, test::fake_png());
    test::TempFolder folder;
    // Takes the first entry of STYLE_SUFFIXES, so the test follows whatever that table holds.
    const auto& [style, suffix] = *STYLE_SUFFIXES.begin();

    providers::openrouter::generate_image("A red fox", folder / "a.png", "SDXL", "1:1", style,
                                          API_KEY, server.connection());
    providers::openrouter::generate_image("A red fox", folder / "b.png", "SDXL", "1:1", "None",
                                          API_KEY, server.connection());

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    // The suffix is joined with ", ", whereas "None" leaves the prompt exactly as typed.
    EXPECT_EQ(requests[0].json()["prompt"], "A red fox, " + suffix);
    EXPECT_EQ(requests[1].json()["prompt"], "A red fox");
}

TEST(OpenRouterAdapter, IsRegisteredAsImplemented) {
    const auto entry = PROVIDER_MODULES.find("OpenRouter");
    ASSERT_NE(entry, PROVIDER_MODULES.end());
    EXPECT_TRUE(entry->second.IMPLEMENTED);
    EXPECT_TRUE(static_cast<bool>(entry->second.generate_image));
    // Checks the default connection: base URL, a 180-second limit, no separate answer limit, no
    // extra CA file.
    EXPECT_EQ(default_openrouter_connection().base_url, "https://openrouter.ai");
    EXPECT_EQ(default_openrouter_connection().time_limit, std::chrono::seconds(180));
    // The wait for the answer has no limit of its own here: 180 seconds like every phase.
    EXPECT_FALSE(default_openrouter_connection().answer_time_limit);
    EXPECT_TRUE(default_openrouter_connection().extra_ca_file.empty());
}

TEST(OpenRouterAdapter, NothingIsWrittenWhenTheClientFails) {
    StandInServer server;
    // An empty data array is an unusable answer, so the adapter must throw.
    server.set_default(IMAGES_PATH, ScriptedAnswer::json({{"data", Json::array()}}));
    test::TempFolder folder;
    EXPECT_THROW(providers::openrouter::generate_image("p", folder / "x.png", "SDXL", "1:1", "None",
                                                       API_KEY, server.connection()),
                 ImageGenerationError);
    // A failed generation leaves no file behind at the output path.
    EXPECT_FALSE(std::filesystem::exists(folder / "x.png"));
}

}  // namespace
}  // namespace orvanta
