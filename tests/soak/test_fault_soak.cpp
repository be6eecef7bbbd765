// A long batch through the real OpenRouter adapter and client against the local stand-in,
// which answers from a script drawn with a fixed seed: good images (some dripped slowly),
// stalls past the time limit, dropped connections, 5xx answers with JSON and HTML bodies,
// garbage Base64 and redirects. Afterwards every image the run reports saved is exactly the
// bytes the stand-in served for its prompt, every other image is a failure with its message,
// and metadata.json counts what is on disk.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "core/batch/image_generator.h"
#include "core/pack/file_naming.h"
#include "core/prompts/prompt_parser.h"
#include "core/providers/adapters/openrouter.h"
#include "core/text/json_text.h"
#include "core/text/text_encoding.h"
#include "support/stand_in_server.h"
#include "support/temp_folder.h"
#include "support/test_data.h"

namespace orvanta {
namespace {

using namespace std::chrono_literals;
using test::ScriptedAnswer;
namespace fs = std::filesystem;

constexpr int PROMPTS = 500;
constexpr const char* IMAGES_PATH = "/api/v1/images";
constexpr auto TIME_LIMIT = 800ms;
// The client notices silence on its progress ticks, which come about once a second while
// nothing moves: a stall must outlast the limit by more than a tick to be noticed for sure.
constexpr auto STALL = TIME_LIMIT + 1500ms;
// More answers than the run can ask for: a few attempts per image at most.
constexpr int SCRIPTED_ANSWERS = PROMPTS * (MAX_GENERATION_RETRIES + 2);

// One scripted answer and, for a good one, the image bytes it carries.
struct Planned {
    ScriptedAnswer answer;
    std::optional<std::string> image;
};

std::string prompt_text(int index) {
    char text[64];
    std::snprintf(text, sizeof text, "Soak prompt %04d, a quiet harbour", index);
    return text;
}

// The answers in the order requests will get them, drawn from a fixed seed.
std::vector<Planned> plan_answers() {
    std::mt19937 random(20240611);
    std::uniform_int_distribution<int> pick(0, 99);
    std::vector<Planned> plan;
    for (int i = 0; i < SCRIPTED_ANSWERS; ++i) {
        // Every image differs, so a file can only equal the answer it came from.
        std::string png = test::fake_png(2048 + static_cast<std::size_t>(i % 97) * 16);
        png += "#answer-" + std::to_string(i);
        const Json good = {{"data", {{{"b64_json", test::base64_encode(png)}}}}};
        const int roll = pick(random);
        if (roll < 60) {
            plan.push_back({ScriptedAnswer::json(good), png});
        } else if (roll < 66) {
            // Slow but steady: each pause is well inside the limit.
            plan.push_back({ScriptedAnswer::drip(dumps_json(good), 4, 60ms), png});
            plan.back().answer.content_type = "application/json";
        } else if (roll < 68) {
            ScriptedAnswer stalled = ScriptedAnswer::json(good);
            stalled.delay = STALL;
            plan.push_back({stalled, std::nullopt});
        } else if (roll < 70) {
            // Silent in the middle of the body for longer than the limit.
            ScriptedAnswer drip = ScriptedAnswer::drip(dumps_json(good), 2, STALL);
            drip.content_type = "application/json";
            plan.push_back({drip, std::nullopt});
        } else if (roll < 77) {
            plan.push_back({ScriptedAnswer::drop_mid_body(dumps_json(good)), std::nullopt});
        } else if (roll < 84) {
            plan.push_back({ScriptedAnswer::json({{"error", {{"message", "Upstream overloaded"}}}},
                                                 500 + roll % 4),
                            std::nullopt});
        } else if (roll < 90) {
            plan.push_back(
                {ScriptedAnswer::text("<html><body>Bad gateway</body></html>", 502), std::nullopt});
        } else if (roll < 95) {
            // Not Base64 at all: a last group of one character, and bytes beyond ASCII.
            const Json garbage = {{"data", {{{"b64_json", roll % 2 ? "QUJDR" : "\xc3\xa9QUJD"}}}}};
            plan.push_back({ScriptedAnswer::json(garbage), std::nullopt});
        } else {
            plan.push_back(
                {ScriptedAnswer::redirect("https://127.0.0.1:1/elsewhere"), std::nullopt});
        }
    }
    return plan;
}

// VmHWM of this process in KiB (the peak resident size so far).
long peak_resident_kib() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("VmHWM:")) {
            return std::stol(line.substr(6));
        }
    }
    return 0;
}

TEST(FaultSoak, FiveHundredImagesUnderInjectedFaults) {
    const std::vector<Planned> plan = plan_answers();
    test::StandInServer server;
    for (const auto& planned : plan) {
        server.enqueue(IMAGES_PATH, planned.answer);
    }
    const ProviderRegistry registry{
        {"OpenRouter", providers::openrouter::adapter(server.connection(TIME_LIMIT))}};
    const ImageGeneratorService generator(registry, [](int) {});
    test::TempFolder output;

    std::vector<std::string> prompts;
    for (int i = 1; i <= PROMPTS; ++i) {
        prompts.push_back(prompt_text(i));
    }
    long peak_at_100 = 0;
    int last_finished = 0;
    const BatchGenerationResult result = generator.generate_batch(
        prompts, output.path().string(), "Soak", "OpenRouter", "google/gemini-2.5-flash-image",
        "sk-soak", "1:1", 1, "None", [](const std::string&) {},
        [&](int finished, int total) {
            EXPECT_EQ(total, PROMPTS);
            EXPECT_GE(finished, last_finished);
            last_finished = finished;
            if (finished == 100 && peak_at_100 == 0) {
                peak_at_100 = peak_resident_kib();
            }
        });

    // Which prompt each request carried, in the order the stand-in answered them.
    const auto requests = server.requests_to(IMAGES_PATH);
    ASSERT_LE(requests.size(), plan.size()) << "the script ran out";
    std::map<int, std::string> last_good_image;  // prompt number -> bytes served
    std::map<int, int> attempts;
    for (std::size_t k = 0; k < requests.size(); ++k) {
        const std::string prompt = requests[k].json().at("prompt").get<std::string>();
        const int number = std::stoi(prompt.substr(12, 4));
        ASSERT_EQ(prompt, prompt_text(number));
        ++attempts[number];
        if (plan[k].image) {
            last_good_image[number] = *plan[k].image;
        }
    }

    EXPECT_EQ(result.total_images, PROMPTS);
    EXPECT_EQ(result.generated + result.failed, PROMPTS);
    EXPECT_EQ(result.failed, static_cast<int>(result.failures.size()));
    EXPECT_GT(result.generated, PROMPTS / 2) << "most images get through within their attempts";
    EXPECT_GT(result.failed, 0) << "the script is meant to defeat some images";
    EXPECT_EQ(last_finished, PROMPTS);

    std::map<int, const GenerationFailure*> failed;
    for (const auto& failure : result.failures) {
        EXPECT_FALSE(failure.error.empty()) << "prompt " << failure.prompt_index;
        EXPECT_EQ(failure.variation_index, 1);
        EXPECT_EQ(failure.prompt_preview, prompt_text(failure.prompt_index));
        EXPECT_TRUE(failed.emplace(failure.prompt_index, &failure).second)
            << "prompt " << failure.prompt_index << " failed twice";
    }
    const fs::path pack = result.pack_folder;
    int files = 0;
    for (int number = 1; number <= PROMPTS; ++number) {
        const fs::path image = variation_image_path(pack, number, 1, 1);
        const bool saved = fs::exists(image);
        files += saved ? 1 : 0;
        const auto good = last_good_image.find(number);
        if (good != last_good_image.end()) {
            // A good answer is never thrown away, and the file is that answer's bytes.
            ASSERT_TRUE(saved) << image;
            EXPECT_TRUE(test::read_bytes(image) == good->second) << image;
            EXPECT_FALSE(failed.contains(number)) << "prompt " << number;
        } else {
            EXPECT_FALSE(saved) << image << " without a good answer";
            EXPECT_TRUE(failed.contains(number)) << "prompt " << number;
            // Given up only after the same number of attempts as every other failed image.
            EXPECT_GT(attempts[number], 1) << "prompt " << number;
            EXPECT_EQ(attempts[number], attempts[result.failures.front().prompt_index])
                << "prompt " << number;
        }
    }
    EXPECT_EQ(files, result.generated);

    const Json metadata = loads_json(read_text(pack / "metadata.json"));
    EXPECT_EQ(metadata.at("prompt_count"), PROMPTS);
    EXPECT_EQ(metadata.at("variations"), 1);
    EXPECT_EQ(metadata.at("generated_images"), result.generated);
    EXPECT_EQ(parse_prompts(read_text(pack / "prompts.txt")).size(), std::size_t{PROMPTS});

#if !defined(__SANITIZE_ADDRESS__)
    // The last 400 images add no more than a few MiB to the peak of the first 100 (the
    // sanitizer build keeps freed memory in quarantine, so this is checked without it).
    ASSERT_GT(peak_at_100, 0);
    EXPECT_LT(peak_resident_kib() - peak_at_100, 16 * 1024)
        << "peak after 100 images " << peak_at_100 << " KiB, at the end " << peak_resident_kib();
#endif
}

}  // namespace
}  // namespace orvanta
