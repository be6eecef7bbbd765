/*
 * Runs whole batches through ImageGeneratorService::generate_batch with the OpenRouter and OpenAI
 * adapters connected to a local StandInServer. Each test scripts the server per path, with queued
 * answers taken first (enqueue) and a fallback for every later request (set_default). The fixture
 * collects the pauses asked for between attempts and every status line. The tests then check the
 * saved files, how many requests each path received, those pauses and statuses, and which
 * exception ended the batch.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "core/batch/image_generator.h"
#include "core/providers/adapters/openai.h"
#include "core/providers/adapters/openrouter.h"
#include "core/providers/exceptions.h"
#include "support/log_capture.h"
#include "support/stand_in_server.h"
#include "support/temp_folder.h"
#include "support/test_data.h"

namespace orvanta {
namespace {

using namespace std::chrono_literals;
using test::ScriptedAnswer;
using test::StandInServer;

constexpr const char* IMAGES_PATH = "/api/v1/images";
constexpr const char* CHAT_PATH = "/api/v1/chat/completions";
constexpr const char* OPENAI_PATH = "/v1/images/generations";

// A whole batch through generate_batch with the real adapters, pointed at the local stand-in.
class BatchWithRealAdapters : public testing::Test {
  protected:
    // Every run uses the project "Demo", aspect ratio "16:9" and style "None", and ignores the
    // progress callback.
    BatchGenerationResult run(const std::string& provider, const std::string& model,
                              const std::vector<std::string>& prompts, int variations,
                              const std::string& api_key = "sk-test") {
        return service_.generate_batch(
            prompts, output_.path().string(), "Demo", provider, model, api_key, "16:9", variations,
            "None", [this](const std::string& status) { statuses_.push_back(status); },
            [](int, int) {});
    }

    std::vector<std::filesystem::path> images(const BatchGenerationResult& result) const {
        std::vector<std::filesystem::path> found;
        for (const auto& entry : std::filesystem::directory_iterator(result.pack_folder)) {
            if (entry.path().extension() == ".png") {
                found.push_back(entry.path());
            }
        }
        // Sorted, so "image_001.png" comes before "image_002.png" and a test can index the files
        // by position.
        std::sort(found.begin(), found.end());
        return found;
    }

    // Every pack folder left under the output folder.
    std::vector<std::filesystem::path> pack_folders() const {
        std::vector<std::filesystem::path> found;
        // Searched at any depth, since the pack folder sits under the project folder. Any folder
        // whose name starts with "Pack_" counts.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(output_.path())) {
            if (entry.is_directory() && entry.path().filename().string().starts_with("Pack_")) {
                found.push_back(entry.path());
            }
        }
        return found;
    }

    // Members are initialised in declaration order. registry_ needs server_ for its connections,
    // and service_ needs registry_ and pauses_, so this order must stay.
    StandInServer server_;
    ProviderRegistry registry_{
        {"OpenRouter", providers::openrouter::adapter(server_.connection(2000ms))},
        {"OpenAI", providers::openai::adapter(server_.connection(2000ms))},
    };
    std::vector<int> pauses_;
    ImageGeneratorService service_{registry_, [this](int seconds) { pauses_.push_back(seconds); }};
    test::TempFolder output_;
    std::vector<std::string> statuses_;
    // A fake PNG of 4096 bytes. images_answer_ carries it Base64-encoded as the first data entry's
    // b64_json, so a saved file can be compared byte for byte with png_.
    const std::string png_ = test::fake_png(4096);
    const Json images_answer_ = {{"data", {{{"b64_json", test::base64_encode(png_)}}}}};
};

TEST_F(BatchWithRealAdapters, SavesEveryImageOfTheChatEndpoint) {
    // The chat endpoint carries the image as a data URL inside the message's images list, not in a
    // data array.
    server_.set_default(
        CHAT_PATH,
        ScriptedAnswer::json(
            {{"choices",
              {{{"message",
                 {{"images",
                   {{{"image_url",
                      {{"url", "data:image/png;base64," + test::base64_encode(png_)}}}}}}}}}}}}));

    const auto result = run("OpenRouter", "FLUX Dev", {"A red fox in snow", "City at night"}, 2);

    // Two prompts with two variations each make four images, one request apiece, and none needed a
    // retry.
    EXPECT_EQ(result.generated, 4);
    EXPECT_EQ(result.failed, 0);
    const auto files = images(result);
    ASSERT_EQ(files.size(), 4u);
    for (const auto& file : files) {
        EXPECT_EQ(test::read_bytes(file), png_) << file;
    }
    EXPECT_TRUE(
        std::filesystem::exists(std::filesystem::path(result.pack_folder) / "metadata.json"));
    EXPECT_EQ(server_.requests_to(CHAT_PATH).size(), 4u);
    EXPECT_TRUE(pauses_.empty());
    EXPECT_EQ(statuses_.back(), "Completed.");
}

TEST_F(BatchWithRealAdapters, RetryThatSucceedsCountsAsSaved) {
    // The queued 502 answers only the first request; the retry gets the default success. The
    // result is one pause of 2 s and two requests, and the log counts attempts out of four.
    server_.enqueue(IMAGES_PATH, ScriptedAnswer::text("", 502));
    server_.set_default(IMAGES_PATH, ScriptedAnswer::json(images_answer_));
    test::LogCapture log;

    const auto result = run("OpenRouter", "SDXL", {"One prompt"}, 1);

    EXPECT_EQ(result.generated, 1);
    EXPECT_EQ(result.failed, 0);
    EXPECT_EQ(pauses_, std::vector<int>{2});
    EXPECT_EQ(server_.requests_to(IMAGES_PATH).size(), 2u);
    EXPECT_TRUE(log.has_line("[Retry] Prompt 1 variation 1 succeeded on attempt 2/4"));
    EXPECT_TRUE(
        log.has_line("[Attempt 1/4] Prompt 1 variation 1 failed: Server unavailable. "
                     "Please try again later."));
    ASSERT_EQ(images(result).size(), 1u);
    EXPECT_EQ(test::read_bytes(images(result)[0]), png_);
}

TEST_F(BatchWithRealAdapters, ImageThatFailsFourTimesIsRecordedAndTheBatchGoesOn) {
    // The first request stalls past the 2000 ms connection limit and the next three get 503. That
    // is four failed attempts for the first prompt with a 2 s pause between each pair. The second
    // prompt then gets the default answer, making five requests in all.
    server_.enqueue(IMAGES_PATH, ScriptedAnswer::stall());
    for (int i = 0; i < 3; ++i) {
        server_.enqueue(IMAGES_PATH, ScriptedAnswer::text("<html>busy</html>", 503));
    }
    server_.set_default(IMAGES_PATH, ScriptedAnswer::json(images_answer_));

    const auto result = run("OpenRouter", "Recraft V3", {"First", "Second"}, 1);

    EXPECT_EQ(result.generated, 1);
    EXPECT_EQ(result.failed, 1);
    ASSERT_EQ(result.failures.size(), 1u);
    EXPECT_EQ(result.failures[0].prompt_index, 1);
    // The recorded error is the last attempt's, the 503, not the stall.
    EXPECT_EQ(result.failures[0].error, "Server unavailable. Please try again later.");
    EXPECT_EQ(pauses_, (std::vector<int>{2, 2, 2}));
    EXPECT_EQ(server_.requests_to(IMAGES_PATH).size(), 5u);
    // Only the second prompt's image exists.
    const auto files = images(result);
    ASSERT_EQ(files.size(), 1u);
    // Images keep their position's number, so the only saved file is image_002 even though it is
    // the first one saved.
    EXPECT_EQ(files[0].filename(), "image_002.png");
    EXPECT_NE(
        std::find(statuses_.begin(), statuses_.end(),
                  "Prompt 1 failed after retries: Server unavailable. Please try again later."),
        statuses_.end());
}

// The service's own message is recorded and shown as it came, even with a NUL inside.
TEST_F(BatchWithRealAdapters, FailureMessagesAreRecordedWhole) {
    const std::string body = R"({"error":{"message":"a\u0000b"}})";
    const std::string message("a\0b", 3);
    const struct {
        const char* provider;
        const char* model;
        const char* path;
        int status;
    } cases[] = {
        {"OpenRouter", "SDXL", IMAGES_PATH, 400},
        {"OpenAI", "GPT-Image-1", OPENAI_PATH, 307},
    };
    for (const auto& c : cases) {
        statuses_.clear();
        server_.set_default(c.path, ScriptedAnswer::text(body, c.status, "application/json"));

        const auto result = run(c.provider, c.model, {"A"}, 1);

        ASSERT_EQ(result.failures.size(), 1u) << c.provider;
        EXPECT_EQ(result.failures[0].error, message) << c.provider;
        EXPECT_EQ(result.last_error, message) << c.provider;
        EXPECT_EQ(result.failure_summary(),
                  "Prompt 1 failed (variation 1): " + message + " \u2014 \"A\"")
            << c.provider;
        EXPECT_NE(std::find(statuses_.begin(), statuses_.end(),
                            "Prompt 1 failed after retries: " + message),
                  statuses_.end())
            << c.provider;
    }
}

TEST_F(BatchWithRealAdapters, InvalidKeyOnTheFirstImageRemovesThePackFolder) {
    server_.set_default(IMAGES_PATH,
                        ScriptedAnswer::json({{"error", {{"message", "Invalid API key"}}}}, 401));

    try {
        run("OpenRouter", "SDXL", {"A", "B"}, 2);
        FAIL() << "the batch went on";
    } catch (const InvalidApiKeyError& error) {
        EXPECT_STREQ(error.what(), "❌ Invalid API Key");
    }
    EXPECT_TRUE(pack_folders().empty());
    // A single request for four wanted images: the rejected key ends the batch without a retry or
    // pause, and the pack folder is removed.
    EXPECT_EQ(server_.requests_to(IMAGES_PATH).size(), 1u);
    EXPECT_TRUE(pauses_.empty());
    EXPECT_EQ(statuses_.back(), "❌ Invalid API Key");
}

TEST_F(BatchWithRealAdapters, OpenAIImagesAreSavedToo) {
    server_.set_default(OPENAI_PATH, ScriptedAnswer::json(images_answer_));

    const auto result = run("OpenAI", "GPT-Image-1", {"A lighthouse"}, 1);

    EXPECT_EQ(result.generated, 1);
    ASSERT_EQ(images(result).size(), 1u);
    EXPECT_EQ(test::read_bytes(images(result)[0]), png_);
    // For this model the 16:9 ratio is sent as the size "1536x1024".
    EXPECT_EQ(server_.requests_to(OPENAI_PATH)[0].json()["size"], "1536x1024");
}

// Bytes that are not an image (a page that came with a redirect, text that the lenient Base64
// decoder turned into bytes) fail the attempt like any unusable answer: retried, then counted
// as failed, and never saved under the image's name.
TEST_F(BatchWithRealAdapters, AnswerThatIsNotAnImageIsNotSaved) {
    const std::string page = "<html><body>Moved</body></html>";
    const struct {
        const char* label;
        ScriptedAnswer images_answer;
        std::string error;
    } cases[] = {
        {"302 with a page", ScriptedAnswer::redirect(server_.url("/elsewhere"), 302, page),
         "Invalid response from OpenRouter."},
        {"download answered 302 with a page",
         ScriptedAnswer::json({{"data", {{{"url", server_.url("/files/1.png")}}}}}),
         "The service returned something that is not an image."},
        {"text as b64_json",
         ScriptedAnswer::json({{"data", {{{"b64_json", "this text is not an image"}}}}}),
         "The service returned something that is not an image."},
    };
    // Set once for all cases: the URL that the second case's answer points to redirects to a page.
    server_.set_default("/files/1.png", ScriptedAnswer::redirect(server_.url("/x"), 302, page));
    for (const auto& c : cases) {
        pauses_.clear();
        server_.set_default(IMAGES_PATH, c.images_answer);

        const auto result = run("OpenRouter", "SDXL", {"A"}, 1);

        EXPECT_EQ(result.generated, 0) << c.label;
        EXPECT_EQ(result.failed, 1) << c.label;
        ASSERT_EQ(result.failures.size(), 1u) << c.label;
        EXPECT_EQ(result.failures[0].error, c.error) << c.label;
        // Each case is retried as an image failure, with three pauses of 2 s.
        EXPECT_EQ(pauses_, (std::vector<int>{2, 2, 2})) << c.label;
        std::vector<std::string> left;
        for (const auto& entry : std::filesystem::directory_iterator(result.pack_folder)) {
            left.push_back(entry.path().filename().string());
        }
        // The pack itself stays, unlike after a rejected key, holding only prompts.txt.
        EXPECT_EQ(left, std::vector<std::string>{"prompts.txt"}) << c.label;
    }
}

// A key that cannot be carried by a header ends the batch as an unexpected failure: no retry, no
// request, and the caller shows it as "Unknown error. " with the reason.
TEST_F(BatchWithRealAdapters, KeyThatCannotBeSentEndsTheBatchWithoutRetries) {
    server_.set_default(IMAGES_PATH, ScriptedAnswer::json(images_answer_));

    // The CR LF in the key would split the header, so the request is refused before anything is
    // sent and the server records no request at all.
    EXPECT_THROW(run("OpenRouter", "SDXL", {"A"}, 1, "sk-1\r\nX-Injected: 1"), RequestRefusedError);
    EXPECT_TRUE(server_.requests().empty());
    EXPECT_TRUE(pauses_.empty());
}

TEST_F(BatchWithRealAdapters, AModelTheServiceDoesNotServeEndsTheBatchAtOnce) {
    struct Case {
        const char* name;
        const char* provider;
        const char* model;
        const char* path;
        const char* model_id;
        int status;
        Json answer;
        const char* said;
    };
    const Case cases[] = {
        {"OpenAI, shut down", "OpenAI", "GPT-Image-1", OPENAI_PATH, "gpt-image-1", 404,
         Json{{"error",
               {{"message",
                 "The model `gpt-image-1` does not exist or you do not have access to it."},
                {"type", "invalid_request_error"},
                {"param", nullptr},
                {"code", "model_not_found"}}}},
         "The model `gpt-image-1` does not exist or you do not have access to it."},
        {"OpenAI, deprecated", "OpenAI", "GPT-Image-1", OPENAI_PATH, "gpt-image-1", 400,
         Json{{"error",
               {{"message", "The model `gpt-image-1` has been deprecated"},
                {"type", "invalid_request_error"},
                {"code", nullptr}}}},
         "The model `gpt-image-1` has been deprecated"},
        {"OpenRouter, not a valid id", "OpenRouter", "SDXL", IMAGES_PATH,
         "google/gemini-2.5-flash-image", 400,
         Json{{"error",
               {{"message", "google/gemini-2.5-flash-image is not a valid model ID"},
                {"code", 400}}}},
         "google/gemini-2.5-flash-image is not a valid model ID"},
        {"OpenRouter, no endpoint", "OpenRouter", "FLUX Dev", CHAT_PATH,
         "black-forest-labs/flux.2-pro", 404,
         Json{{"error",
               {{"message", "No endpoints found for black-forest-labs/flux.2-pro."},
                {"code", 404}}}},
         "No endpoints found for black-forest-labs/flux.2-pro."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The server keeps requests across loop iterations, so the count is compared with the
        // number before this case.
        const std::size_t asked_before = server_.requests_to(c.path).size();
        pauses_.clear();
        statuses_.clear();
        server_.set_default(c.path, ScriptedAnswer::json(c.answer, c.status));
        // The expected text joins the case's model id and the service's own message.
        const std::string shown =
            std::string("❌ Model not available: ") + c.model_id + " — " + c.said;
        try {
            // Three prompts with two variations would make six images; the first refusal ends the
            // batch.
            run(c.provider, c.model, {"one", "two", "three"}, 2);
            ADD_FAILURE() << "the batch went on";
        } catch (const ModelUnavailableError& error) {
            EXPECT_EQ(error.message(), shown);
        }
        // One request, no retry, no pause: asking again cannot change the answer.
        EXPECT_EQ(server_.requests_to(c.path).size(), asked_before + 1);
        EXPECT_TRUE(pauses_.empty());
        ASSERT_FALSE(statuses_.empty());
        EXPECT_EQ(statuses_.back(), shown);
        // Handled as after a rejected key: the empty pack goes.
        EXPECT_TRUE(pack_folders().empty());
    }
}

// A content refusal (400) and a 404 that names no model are each retried as ordinary image
// failures. The third request gets the default success, so there are three requests and one image.
TEST_F(BatchWithRealAdapters, AnOtherwiseRefusedRequestIsNotTakenForAMissingModel) {
    // A prompt refused for its content, and a 404 that names no model, stay image errors.
    server_.enqueue(IMAGES_PATH,
                    ScriptedAnswer::json(
                        {{"error", {{"message", "Prompt violates the content policy"}}}}, 400));
    server_.enqueue(IMAGES_PATH,
                    ScriptedAnswer::json({{"error", {{"message", "Not found"}}}}, 404));
    server_.set_default(IMAGES_PATH, ScriptedAnswer::json(images_answer_));
    const auto result = run("OpenRouter", "SDXL", {"one"}, 1);
    EXPECT_EQ(result.generated, 1);
    EXPECT_EQ(server_.requests_to(IMAGES_PATH).size(), 3u);
}

}  // namespace
}  // namespace orvanta
