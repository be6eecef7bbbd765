// Image options and honest file types through orvanta-cli: --background, --format and
// --quality reach the request or are refused before any, and each saved image takes the
// extension of its bytes, which every reader of the pack then finds.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "cli/exit_codes.h"
#include "cli_run.h"
#include "core/settings/memory_credential_store.h"
#include "core/text/json_text.h"
#include "routed_stand_in.h"
#include "support/temp_folder.h"
#include "support/test_data.h"

namespace orvanta {
namespace {

namespace fs = std::filesystem;
using test::CliResult;
using test::RoutedStandIn;
using test::ScriptedAnswer;

// Each sample's kind is set by its own bytes. The explicit lengths keep every byte of the literal,
// including the NUL characters in WEBP, which a plain C string would cut short.
const std::string JPEG = std::string("\xFF\xD8\xFF\xE0", 4) + std::string(300, 'j') + "\xFF\xD9";
const std::string WEBP = std::string("RIFF\x2c\x01\x00\x00WEBPVP8 ", 16) + std::string(300, 'w');
const std::string SVG = R"(<svg xmlns="http://www.w3.org/2000/svg" width="8" height="8"/>)";

class CliImageOutput : public testing::Test {
  protected:
    // The environment never yields a key, so every run uses store_'s key; no cancellation is set.
    CliImageOutput() {
        services_.home_dir = home_.path();
        services_.credentials = [this]() -> CredentialStore& { return store_; };
        services_.environment = [](const std::string&) -> std::optional<std::string> {
            return std::nullopt;
        };
        services_.providers = &routed_.registry;
        services_.pause = [](int) {};
    }

    // Makes the answer for this prompt's images path one data item: the base64 of bytes and a
    // media_type claim, which may disagree with the bytes.
    void answer(const std::string& prompt, const std::string& bytes, const char* media_type) {
        routed_.server.set_default(
            RoutedStandIn::images_path(prompt),
            ScriptedAnswer::json(
                {{"data",
                  {{{"b64_json", test::base64_encode(bytes)}, {"media_type", media_type}}}}}));
    }

    // Every run here shares output_ and asks for a JSON summary. The routed model is added only
    // when the caller gives no --model, so a case can choose another model.
    CliResult generate(int count, std::vector<std::string> extra) {
        const fs::path prompts = home_ / "prompts.txt";
        test::write_bytes(prompts, RoutedStandIn::prompt_file_text(count));
        std::vector<std::string> args{"generate", prompts.string(), "--out",
                                      output_.path().string(), "--json"};
        if (std::find(extra.begin(), extra.end(), "--model") == extra.end()) {
            args.insert(args.end(), {"--model", test::ROUTED_MODEL});
        }
        args.insert(args.end(), extra.begin(), extra.end());
        return test::run_cli_in_process(args, services_);
    }

    // Only top-level names, in a set so comparisons ignore order.
    static std::set<std::string> files_of(const fs::path& pack) {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(pack)) {
            names.insert(entry.path().filename().string());
        }
        return names;
    }

    test::TempFolder home_;
    test::TempFolder output_;
    MemoryCredentialStore store_{std::string("sk-or-v1-output")};
    RoutedStandIn routed_;
    cli::CliServices services_;
};

TEST_F(CliImageOutput, ChosenOptionsReachTheRequestAndDefaultsAddNothing) {
    routed_.answer_images(2);

    // The first run uses defaults for one prompt; the second adds all three options for two
    // prompts.
    ASSERT_EQ(generate(1, {}).code, cli::EXIT_ALL_SAVED);
    ASSERT_EQ(
        generate(2, {"--background", "transparent", "--format", "webp", "--quality", "low"}).code,
        cli::EXIT_ALL_SAVED);

    // Both runs asked for p1, so requests[0] is the defaults run and requests[1] is the run with
    // options.
    const auto requests = routed_.server.requests_to(RoutedStandIn::images_path("p1"));
    ASSERT_EQ(requests.size(), 2u);
    // With defaults the body must hold exactly model, prompt, aspect_ratio and n, with no
    // background, output_format or quality members.
    EXPECT_EQ(
        requests[0].body,
        R"({"model": "google/gemini-2.5-flash-image", "prompt": "p1", "aspect_ratio": "16:9", "n": 1})");
    const Json chosen = requests[1].json();
    EXPECT_EQ(chosen["background"], "transparent");
    EXPECT_EQ(chosen["output_format"], "webp");
    EXPECT_EQ(chosen["quality"], "low");
}

TEST_F(CliImageOutput, WhatTheEndpointCannotTakeIsRefusedBeforeAnyRequest) {
    const struct {
        std::vector<std::string> args;
        const char* said;
    } cases[] = {
        {{"--format", "gif"}, "Unknown format \"gif\"; use one of png, webp, jpeg."},
        {{"--background", "clear"}, "use one of auto, transparent, opaque"},
        {{"--quality", "max"}, "use one of auto, low, medium, high"},
        {{"--background", "transparent", "--format", "jpeg"}, "needs the png or webp format"},
        // FLUX models go through the chat endpoint, which takes none of them.
        {{"--model", "FLUX Dev", "--quality", "high"}, "FLUX Dev: This model is asked through"},
    };
    // Each case must exit as usage with its message.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.said);
        const CliResult result = generate(1, c.args);
        EXPECT_EQ(result.code, cli::EXIT_USAGE);
        EXPECT_NE(result.err.find(c.said), std::string::npos) << result.err;
    }
    // Checked after all cases: no case sent a request or created anything in output_.
    EXPECT_EQ(routed_.request_count(), 0);
    EXPECT_TRUE(fs::is_empty(output_.path()));
}

TEST_F(CliImageOutput, EachImageTakesTheExtensionOfItsBytesAndIsFoundAgain) {
    answer("p1", JPEG, "image/jpeg");
    // The bytes decide, whatever the answer says they are.
    answer("p2", WEBP, "image/png");
    answer("p3", SVG, "image/svg+xml");
    answer("p4", test::whole_png(300), "image/png");

    const CliResult made = generate(4, {});

    ASSERT_EQ(made.code, cli::EXIT_ALL_SAVED) << made.err;
    const Json summary = loads_json(made.out);
    EXPECT_EQ(summary["generated"], 4);
    const fs::path pack = summary["pack_folder"].get<std::string>();
    // Each extension follows the bytes, whatever media type the answer gave.
    EXPECT_EQ(files_of(pack),
              (std::set<std::string>{"image_001.jpg", "image_002.webp", "image_003.svg",
                                     "image_004.png", "metadata.json", "prompts.txt"}));
    EXPECT_EQ(test::read_bytes(pack / "image_001.jpg"), JPEG);
    EXPECT_EQ(loads_json(test::read_bytes(pack / "metadata.json"))["generated_images"], 4);

    // Finishing the pack asks for nothing it holds, whatever the extension...
    const CliResult nothing = test::run_cli_in_process(
        {"resume", pack.string(), "--model", test::ROUTED_MODEL}, services_);
    EXPECT_EQ(nothing.code, cli::EXIT_ALL_SAVED) << nothing.err;
    EXPECT_EQ(routed_.request_count(), 4);

    // ... and only for what is missing, replacing what an earlier attempt left cut short.
    fs::remove(pack / "image_002.webp");
    test::write_bytes(pack / "image_002.png", test::fake_png(50));
    const CliResult finished = test::run_cli_in_process(
        {"resume", pack.string(), "--model", test::ROUTED_MODEL}, services_);
    EXPECT_EQ(finished.code, cli::EXIT_ALL_SAVED) << finished.err;
    // Only p2 is requested again: its second request, and the fifth in total.
    EXPECT_EQ(routed_.requests_for("p2"), 2);
    EXPECT_EQ(routed_.request_count(), 5);
    // The leftover image_002.png is removed, and slot 2 holds the new bytes under .webp.
    EXPECT_EQ(files_of(pack).count("image_002.png"), 0u);
    EXPECT_EQ(test::read_bytes(pack / "image_002.webp"), WEBP);
    EXPECT_EQ(loads_json(test::read_bytes(pack / "metadata.json"))["generated_images"], 4);
}

}  // namespace
}  // namespace orvanta
