/*
 * Drives ImageGeneratorService::generate_batch through a scripted provider adapter and checks its
 * events, pauses, files, stdout log and result. FakeService registers one adapter under "Fake".
 * The adapter numbers each call's attempt per output path, runs the test's behaviour hook, and
 * then writes "PNG:" plus the prompt to that path, so a behaviour that throws stops the write.
 * BatchRun::run records pause lengths instead of waiting, captures stdout into log_, and gathers
 * status and progress events in one ordered list. only_pack, files_in and logged then read what
 * the run left behind. The free tests check BatchGenerationResult's messages and _prompt_preview
 * directly.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <stdexcept>

#include "core/batch/image_generator.h"
#include "core/providers/adapters/shared.h"
#include "core/providers/auth_messages.h"
#include "core/providers/exceptions.h"
#include "support/temp_folder.h"

namespace orvanta {
namespace {

namespace fs = std::filesystem;
using Events = std::vector<std::string>;

// Exact text the generator must pass through unchanged into events, log lines and last_error.
const std::string TIMEOUT = "Request timed out. Please check your network and try again.";

struct Call {
    std::string prompt;
    fs::path path;
    // Derived from the adapter's own call list. For example, the third call for image_001_02.png
    // finds two earlier calls with that path and gets attempt 3.
    int attempt;  // of this image, from 1
};

// A stand-in service: `behaviour` decides each call; by default the image is written.
class FakeService {
  public:
    // Default does nothing, so every call falls through to the write and succeeds.
    std::function<void(const Call&)> behaviour = [](const Call&) {};
    std::vector<Call> calls;
    // One string per call. The key is recorded so the test can compare it with what reached the
    // adapter, not with what was logged.
    std::vector<std::string> seen;  // model|ratio|style|key of each call

    ProviderRegistry registry() {
        ProviderRegistry r;
        r["Fake"] =
            ProviderAdapter{true, [this](const std::string& prompt, const fs::path& path,
                                         const std::string& model, const std::string& ratio,
                                         const std::string& style, const std::string& key) {
                                // Counts earlier calls with the same path. Retries of one image
                                // share a path, while different images or variations never do.
                                int attempt = 1;
                                for (const auto& c : calls) {
                                    attempt += c.path == path ? 1 : 0;
                                }
                                calls.push_back({prompt, path, attempt});
                                seen.push_back(model + "|" + ratio + "|" + style + "|" + key);
                                // Runs before the write: a throwing behaviour leaves no image file
                                // for that attempt.
                                behaviour(calls.back());
                                write_image_bytes(path, "PNG:" + prompt);
                            }};
        return r;
    }
};

class BatchRun : public ::testing::Test {
  protected:
    // Project name has surrounding spaces, so the expected "Demo" folder and metadata show that
    // the generator trims it.
    BatchGenerationResult run(const std::vector<std::string>& prompts, int variations,
                              const std::string& project = "  Demo  ",
                              const std::string& provider = "Fake") {
        registry_ = fake_.registry();
        // The pause callback records the seconds asked for, so retry delays cost no time and can
        // be compared.
        const ImageGeneratorService service(registry_, [this](int s) { pauses_.push_back(s); });
        testing::internal::CaptureStdout();
        try {
            auto result = service.generate_batch(
                prompts, output_.string(), project, provider, "FLUX Dev", "secret-key", "16:9",
                variations, "Cinematic", [this](const std::string& s) { events_.push_back(s); },
                [this](int done, int total) {
                    events_.push_back("progress " + std::to_string(done) + "/" +
                                      std::to_string(total));
                });
            log_ = testing::internal::GetCapturedStdout();
            return result;
        } catch (...) {
            log_ = testing::internal::GetCapturedStdout();
            throw;
        }
    }

    // Expects exactly one pack under output/Demo. Returns an empty path when there is none, after
    // the expectation has already failed.
    fs::path only_pack() const {
        std::vector<fs::path> packs;
        for (const auto& e : fs::directory_iterator(output_ / "Demo")) {
            packs.push_back(e.path());
        }
        EXPECT_EQ(packs.size(), 1u);
        return packs.empty() ? fs::path() : packs.front();
    }

    // Sorted so comparisons do not depend on directory iteration order.
    std::vector<std::string> files_in(const fs::path& folder) const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(folder)) {
            names.push_back(e.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    bool logged(const std::string& line) const {
        // Needs the text to be followed by a newline, so a longer line that merely starts with it
        // does not match.
        return log_.find(line + "\n") != std::string::npos;
    }

    test::TempFolder dir_;
    fs::path output_ = dir_ / "output";
    FakeService fake_;
    ProviderRegistry registry_;
    Events events_;
    std::vector<int> pauses_;
    std::string log_;
};

// Two prompts with two variations make 4 images. The second image, image_001_02.png, fails on all
// 4 attempts, while the other three succeed on their first call.
TEST_F(BatchRun, WorkedExampleWithOneImageTimingOutOnEveryAttempt) {
    fake_.behaviour = [](const Call& c) {
        if (c.path.filename() == "image_001_02.png") {
            throw NetworkError(TIMEOUT);
        }
    };
    const auto result = run({"A red fox in snow", "City at night"}, 2);

    // The failure summary names the prompt and variation, the error, and the quoted prompt preview
    // after an em dash.
    const std::string summary =
        "Prompt 1 failed (variation 2): " + TIMEOUT + " \u2014 \"A red fox in snow\"";
    const Events expected{"Preparing...",
                          "Connecting to provider...",
                          "Generating images...",
                          "Downloading...",
                          "Saving files...",
                          "progress 1/4",
                          "Generating images...",
                          "Downloading...",
                          "Retrying image 2/4 in 2s (attempt 2/4)...",
                          "Downloading...",
                          "Retrying image 2/4 in 2s (attempt 3/4)...",
                          "Downloading...",
                          "Retrying image 2/4 in 2s (attempt 4/4)...",
                          "Downloading...",
                          "Prompt 1 failed after retries: " + TIMEOUT,
                          "progress 2/4",
                          "Generating images...",
                          "Downloading...",
                          "Saving files...",
                          "progress 3/4",
                          "Generating images...",
                          "Downloading...",
                          "Saving files...",
                          "progress 4/4",
                          "Saving files...",
                          summary};
    EXPECT_EQ(events_, expected);
    // Three pauses of 2 seconds, one before each of attempts 2 to 4 of the failing image.
    EXPECT_EQ(pauses_, (std::vector<int>{2, 2, 2}));
    // 1 call for image_001_01, 4 for image_001_02, and 1 each for image_002_01 and image_002_02
    // make 7.
    EXPECT_EQ(fake_.calls.size(), 7u);
    // The adapter gets the unstyled prompt and the selections unchanged.
    EXPECT_EQ(fake_.calls[0].prompt, "A red fox in snow");
    EXPECT_EQ(fake_.seen[0], "FLUX Dev|16:9|Cinematic|secret-key");

    const fs::path pack = only_pack();
    // Pack folder name must begin with "Pack_"; rfind at position 0 is a prefix test.
    EXPECT_EQ(pack.filename().string().rfind("Pack_", 0), 0u);
    // With more than one variation, files are named image_<prompt>_<variation>. The failed
    // image_001_02.png is absent because its write never ran.
    EXPECT_EQ(files_in(pack),
              (std::vector<std::string>{"image_001_01.png", "image_002_01.png", "image_002_02.png",
                                        "metadata.json", "prompts.txt"}));
    // Prompts are saved separated by one blank line, with no trailing newline.
    EXPECT_EQ(test::read_bytes(pack / "prompts.txt"), "A red fox in snow\n\nCity at night");
    const std::string metadata = test::read_bytes(pack / "metadata.json");
    EXPECT_NE(metadata.find("\"project_name\": \"Demo\""), std::string::npos);
    // generated_images counts saved images only (3 of 4) and is the last member of the JSON
    // object.
    EXPECT_NE(metadata.find("\"generated_images\": 3\n}"), std::string::npos);

    EXPECT_EQ(result.generated, 3);
    EXPECT_EQ(result.failed, 1);
    EXPECT_EQ(result.prompt_count, 2);
    EXPECT_EQ(result.variations, 2);
    EXPECT_EQ(result.total_images, 4);
    EXPECT_EQ(result.pack_folder, pack.string());
    EXPECT_EQ(result.last_error, TIMEOUT);
    ASSERT_EQ(result.failures.size(), 1u);
    EXPECT_EQ(result.failures[0].prompt_index, 1);
    EXPECT_EQ(result.failures[0].variation_index, 2);
    EXPECT_EQ(result.success_title(), "3 of 4 images generated.");
    EXPECT_EQ(result.completion_messages(),
              (std::vector<std::string>{"3 of 4 images generated.", "3 images created.", summary,
                                        "2 prompts.", "2 variations each."}));

    for (const std::string& line : std::vector<std::string>{
             "[Project] Demo", "[Pack] " + pack.string(), "[Provider] Fake", "[Model] FLUX Dev",
             "[Prompt 1/2] A red fox in snow", "[Prompt 2/2] City at night",
             "[Attempt 1/4] Prompt 1 variation 2 failed: " + TIMEOUT,
             "[Retry] Waiting 2s before attempt 2/4 for prompt 1 variation 2",
             "[Attempt 4/4] Prompt 1 variation 2 failed: " + TIMEOUT,
             "[Failed] Prompt 1 variation 2 after 4 attempts: " + TIMEOUT,
             "[Failed] Prompt text: \"A red fox in snow\"",
             "[Saved] " + (pack / "image_002_02.png").string()}) {
        EXPECT_TRUE(logged(line)) << line << "\n--- log ---\n" << log_;
    }
    // No fifth attempt is ever announced: retries stop at attempt 4.
    EXPECT_FALSE(logged("[Retry] Waiting 2s before attempt 5/4 for prompt 1 variation 2"));
    // The API key must not appear anywhere in the console log.
    EXPECT_EQ(log_.find("secret-key"), std::string::npos);
}

// With one variation, the file takes the plain image_001.png name. The completion messages leave
// out the variations line and the failure summary.
TEST_F(BatchRun, OnePromptOneVariation) {
    const auto result = run({"Only"}, 1);
    EXPECT_EQ(events_, (Events{"Preparing...", "Connecting to provider...", "Generating images...",
                               "Downloading...", "Saving files...", "progress 1/1",
                               "Saving files...", "Completed."}));
    EXPECT_EQ(files_in(only_pack()),
              (std::vector<std::string>{"image_001.png", "metadata.json", "prompts.txt"}));
    EXPECT_TRUE(result.is_full_success());
    EXPECT_EQ(result.completion_messages(),
              (std::vector<std::string>{"\u2705 Image Pack created successfully!",
                                        "1 images created.", "1 prompts."}));
    EXPECT_TRUE(pauses_.empty());
}

// No prompts means no events, no log, no output folder and no pack path. total_images is 0, and
// the run is not a full success.
TEST_F(BatchRun, EmptyPromptListDoesNothingAtAll) {
    const auto result = run({}, 4);
    EXPECT_TRUE(events_.empty());
    EXPECT_EQ(log_, "");
    EXPECT_FALSE(fs::exists(output_));
    EXPECT_EQ(result.total_images, 0);
    EXPECT_EQ(result.variations, 4);
    EXPECT_EQ(result.pack_folder, "");
    EXPECT_FALSE(result.is_full_success());
}

// First image rejected for its key: the error's text is replaced by INVALID_API_KEY_STATUS. No
// progress is reported, no retry is made, and the pack folder is removed, leaving output/Demo
// empty.
TEST_F(BatchRun, InvalidKeyOnTheFirstImageRemovesThePack) {
    fake_.behaviour = [](const Call&) { throw InvalidApiKeyError("Key rejected by the service"); };
    try {
        run({"a", "b"}, 1);
        FAIL() << "no error";
    } catch (const InvalidApiKeyError& e) {
        EXPECT_EQ(std::string(e.what()), INVALID_API_KEY_STATUS);
    }
    EXPECT_EQ(events_.back(), "❌ Invalid API Key");
    EXPECT_EQ(std::count_if(events_.begin(), events_.end(),
                            [](const auto& e) { return e.rfind("progress", 0) == 0; }),
              0);
    EXPECT_TRUE(fs::is_directory(output_ / "Demo"));
    EXPECT_TRUE(files_in(output_ / "Demo").empty());
    EXPECT_EQ(fake_.calls.size(), 1u);
}

// Once an image has been saved, an invalid key keeps the pack, but metadata.json is not written.
TEST_F(BatchRun, InvalidKeyAfterASavedImageKeepsThePackWithoutMetadata) {
    fake_.behaviour = [](const Call& c) {
        if (c.prompt == "b") {
            throw InvalidApiKeyError("no");
        }
    };
    EXPECT_THROW(run({"a", "b", "c"}, 1), InvalidApiKeyError);
    EXPECT_EQ(files_in(only_pack()), (std::vector<std::string>{"image_001.png", "prompts.txt"}));
}

// NetworkError on attempt 1 is retried after one pause. The InvalidApiKeyError on attempt 2 ends
// the run with no further attempts, and the pack is removed because nothing was saved.
TEST_F(BatchRun, InvalidKeyOnARetryStopsAtOnce) {
    fake_.behaviour = [](const Call& c) {
        if (c.attempt == 1) {
            throw NetworkError("Network down");
        }
        throw InvalidApiKeyError("no");
    };
    EXPECT_THROW(run({"a"}, 1), InvalidApiKeyError);
    EXPECT_EQ(fake_.calls.size(), 2u);
    EXPECT_EQ(pauses_.size(), 1u);
    EXPECT_TRUE(files_in(output_ / "Demo").empty());
}

// Two images failing 4 times each give 8 calls and 3 pauses each, 6 in all. prompts.txt stays, but
// there is no metadata. The summary quotes the first failure, while last_error holds the last one.
TEST_F(BatchRun, EveryImageFailingKeepsThePromptsButWritesNoMetadata) {
    fake_.behaviour = [](const Call& c) {
        throw ImageGenerationError("Bad answer for " + c.prompt);
    };
    const auto result = run({"a", "b"}, 1);
    EXPECT_EQ(files_in(only_pack()), std::vector<std::string>{"prompts.txt"});
    EXPECT_EQ(result.generated, 0);
    EXPECT_EQ(result.failed, 2);
    const std::string summary =
        "2 images failed. Prompt 1 (variation 1): Bad answer for a \u2014 \"a\"";
    EXPECT_EQ(result.failure_summary(), summary);
    EXPECT_EQ(events_.back(), summary);
    EXPECT_EQ(result.last_error, "Bad answer for b");
    EXPECT_EQ(result.completion_messages(),
              std::vector<std::string>{"No images were generated. " + summary});
    EXPECT_EQ(result.success_title(), "Generation finished with no images saved.");
    EXPECT_EQ(fake_.calls.size(), 8u);
    EXPECT_EQ(pauses_.size(), 6u);
}

// A filesystem_error thrown by the adapter is retried like a network error. Success on attempt 3
// leaves no failure and needs 2 pauses.
TEST_F(BatchRun, SuccessOnTheThirdAttemptCountsAsSaved) {
    fake_.behaviour = [](const Call& c) {
        if (c.attempt < 3) {
            throw std::filesystem::filesystem_error(
                "Disk hiccup", c.path, std::make_error_code(std::errc::no_space_on_device));
        }
    };
    const auto result = run({"a"}, 1);
    EXPECT_TRUE(result.is_full_success());
    EXPECT_TRUE(result.failures.empty());
    EXPECT_TRUE(logged("[Retry] Prompt 1 variation 1 succeeded on attempt 3/4")) << log_;
    EXPECT_NE(log_.find("[Attempt 1/4] Prompt 1 variation 1 failed: "), std::string::npos);
    EXPECT_NE(log_.find("Disk hiccup"), std::string::npos);
    EXPECT_EQ(pauses_.size(), 2u);
}

// Previews are cut to 80 code points: 77 'x' plus "...". The summary line shortens further to 57
// 'x' plus "...", and whitespace runs collapse to single spaces. The failures after the first are
// listed as separate completion messages.
TEST_F(BatchRun, TwoFailuresAreListedSeparately) {
    const std::string long_prompt(100, 'x');
    fake_.behaviour = [&](const Call& c) {
        if (c.prompt != "ok") {
            throw NetworkError("Timeout");
        }
    };
    const auto result = run({long_prompt, "ok", "multi\nline\n  prompt"}, 1);
    ASSERT_EQ(result.failures.size(), 2u);
    EXPECT_EQ(result.failures[0].prompt_preview, std::string(77, 'x') + "...");
    EXPECT_EQ(result.failures[1].prompt_preview, "multi line prompt");
    EXPECT_TRUE(logged("[Failed] Prompt text: \"" + std::string(77, 'x') + "...\""));
    const std::string first = "2 images failed. Prompt 1 (variation 1): Timeout \u2014 \"" +
                              std::string(57, 'x') + "...\"";
    EXPECT_EQ(result.completion_messages(),
              (std::vector<std::string>{
                  "1 of 3 images generated.", "1 images created.", first,
                  "Prompt 3 (variation 1): Timeout \u2014 \"multi line prompt\"", "3 prompts."}));
    // The per-prompt log line keeps the raw prompt, line breaks included.
    EXPECT_TRUE(logged("[Prompt 3/3] multi\nline\n  prompt"));
}

// Zero variations still creates the pack and prompts.txt but makes no adapter call.
TEST_F(BatchRun, ZeroVariationsRequestsNothing) {
    const auto result = run({"a"}, 0);
    EXPECT_TRUE(fake_.calls.empty());
    EXPECT_EQ(files_in(only_pack()), std::vector<std::string>{"prompts.txt"});
    EXPECT_EQ(events_.back(), "Generation finished with no images saved.");
    EXPECT_EQ(result.completion_messages(), std::vector<std::string>{"No images were generated."});
}

// A provider missing from the registry fails before any call, and the pack keeps only prompts.txt.
TEST_F(BatchRun, ServiceWithoutAdapterEndsTheRunAndKeepsTheFolder) {
    try {
        run({"a"}, 1, "  Demo  ", "Elsewhere");
        FAIL() << "no error";
    } catch (const ProviderNotImplementedError& e) {
        EXPECT_EQ(std::string(e.what()), "Elsewhere is not available.");
    }
    EXPECT_EQ(files_in(only_pack()), std::vector<std::string>{"prompts.txt"});
}

// ProviderNotImplementedError from the adapter ends the run on the first call, with no pause.
TEST_F(BatchRun, AdapterReportingNotImplementedEndsTheRunWithoutRetry) {
    fake_.behaviour = [](const Call&) {
        throw ProviderNotImplementedError("Fake is not available.");
    };
    EXPECT_THROW(run({"a", "b"}, 1), ProviderNotImplementedError);
    EXPECT_EQ(fake_.calls.size(), 1u);
    EXPECT_TRUE(pauses_.empty());
    EXPECT_EQ(files_in(only_pack()), std::vector<std::string>{"prompts.txt"});
}

// An exception outside the retried kinds propagates after one call. metadata.json is still written
// for the image saved earlier.
TEST_F(BatchRun, UnknownFailuresAreNotRetried) {
    fake_.behaviour = [](const Call& c) {
        if (c.prompt == "b") {
            throw std::logic_error("bug");
        }
    };
    EXPECT_THROW(run({"a", "b"}, 1), std::logic_error);
    EXPECT_EQ(fake_.calls.size(), 2u);
    // The image saved before the failure keeps its record.
    EXPECT_EQ(files_in(only_pack()),
              (std::vector<std::string>{"image_001.png", "metadata.json", "prompts.txt"}));
}

// A plain file where the output folder should be makes the run throw right after "Preparing...",
// and the file's contents are left untouched.
TEST_F(BatchRun, OutputFolderThatIsAPlainFileFailsAfterPreparing) {
    test::write_bytes(output_, "not a folder");
    EXPECT_THROW(run({"a"}, 1), std::filesystem::filesystem_error);
    EXPECT_EQ(events_, Events{"Preparing..."});
    EXPECT_EQ(test::read_bytes(output_), "not a folder");
}

// Removing the pack folder makes write_image_bytes throw filesystem_error on each attempt, so all
// 4 attempts are used. The error text quoted in last_error includes the image path.
TEST_F(BatchRun, AdapterWriteFailureIsRetriedAndRecorded) {
    // The pack folder disappears under the run: the adapter's write fails every time.
    fake_.behaviour = [](const Call& c) { fs::remove_all(c.path.parent_path()); };
    const auto result = run({"a"}, 1);
    EXPECT_EQ(result.failed, 1);
    EXPECT_EQ(fake_.calls.size(), 4u);
    EXPECT_NE(result.last_error.find("image_001.png"), std::string::npos) << result.last_error;
    EXPECT_TRUE(events_.back().rfind("Prompt 1 failed (variation 1): ", 0) == 0);
}

// With no recorded failures, the summary is last_error, or empty without one. Here total_images is
// 2 and failed is 0, and the test expects a full success. Compare the empty run, where total 0 is
// not one.
TEST(GenerationResult, SummaryWithoutFailuresIsTheLastError) {
    BatchGenerationResult r;
    r.total_images = 2;
    r.generated = 0;
    r.failed = 0;
    EXPECT_EQ(r.failure_summary(), "");
    r.last_error = "Something";
    EXPECT_EQ(r.failure_summary(), "Something");
    EXPECT_EQ(r.completion_messages(),
              std::vector<std::string>{"No images were generated. Something"});
    EXPECT_TRUE(r.is_full_success());
    EXPECT_FALSE(r.is_partial_success());
}

// Whitespace includes the no-break space and is trimmed at both ends. The limit counts code
// points, not bytes: 81 two-byte "é" become 77 plus "...", so the result is 80 code points.
TEST(PromptPreview, CollapsesWhitespaceAndCutsAt80CodePoints) {
    EXPECT_EQ(_prompt_preview("  a\n\u00A0b\t "), "a b");
    EXPECT_EQ(_prompt_preview(std::string(80, 'y')), std::string(80, 'y'));
    std::string accents;
    for (int i = 0; i < 81; ++i) {
        accents += "é";
    }
    std::string expected;
    for (int i = 0; i < 77; ++i) {
        expected += "é";
    }
    EXPECT_EQ(_prompt_preview(accents), expected + "...");
}

}  // namespace
}  // namespace orvanta
