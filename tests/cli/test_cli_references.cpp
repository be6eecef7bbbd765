// Reference images and the first image as the reference for the rest, through orvanta-cli
// against the local HTTPS stand-in: what each request carries, what the pack keeps, how a
// finished pack sends the same again, and the bad input refused before any request.

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/exit_codes.h"
#include "cli_run.h"
#include "core/settings/kept_model_lists.h"
#include "core/settings/memory_credential_store.h"
#include "core/settings/settings.h"
#include "core/text/base64.h"
#include "core/text/json_text.h"
#include "routed_stand_in.h"
#include "support/installed_live_models.h"
#include "support/temp_folder.h"
#include "support/test_data.h"

namespace orvanta {
namespace {

namespace fs = std::filesystem;
using test::CliResult;
using test::RoutedStandIn;
using test::ScriptedAnswer;

// A small file saved as face.jpg. Tests compare it byte for byte with what requests carry and what
// the pack keeps.
const std::string JPEG = std::string("\xFF\xD8\xFF\xE0", 4) + std::string(300, 'j') + "\xFF\xD9";
// The first image must be whole to be sent on as a reference.
const std::string FIRST_IMAGE = test::whole_png(900);

// The fixture saves two reference files in the home before each test: STYLE as style.png and JPEG
// as face.jpg.
class CliReferences : public testing::Test {
  protected:
    CliReferences() {
        services_.home_dir = home_.path();
        services_.credentials = [this]() -> CredentialStore& { return store_; };
        services_.environment = [](const std::string&) -> std::optional<std::string> {
            return std::nullopt;
        };
        services_.providers = &routed_.registry;
        services_.pause = [](int) {};
        test::write_bytes(home_ / "style.png", STYLE);
        test::write_bytes(home_ / "face.jpg", JPEG);
    }

    // Whole images, which a finishing run counts as there (p1's is FIRST_IMAGE).
    void answer_whole(int count) {
        // p1 answers with FIRST_IMAGE, and each later prompt with a whole image of another size
        // (p2 920, p3 930), so every prompt's image is distinct.
        for (int k = 1; k <= count; ++k) {
            const std::string image = k == 1 ? FIRST_IMAGE : test::whole_png(900 + 10 * k);
            routed_.server.set_default(
                RoutedStandIn::images_path("p" + std::to_string(k)),
                ScriptedAnswer::json({{"data", {{{"b64_json", test::base64_encode(image)}}}}}));
        }
    }

    // Writes count prompts, then runs generate with the routed model and --json. Extra options
    // come last.
    CliResult generate(int count, std::vector<std::string> extra) {
        const fs::path prompts = home_ / "prompts.txt";
        test::write_bytes(prompts, RoutedStandIn::prompt_file_text(count));
        std::vector<std::string> args{
            "generate", prompts.string(),   "--out", output_.path().string(),
            "--model",  test::ROUTED_MODEL, "--json"};
        args.insert(args.end(), extra.begin(), extra.end());
        return test::run_cli_in_process(args, services_);
    }

    // Resume uses the same model and --json, so pack_of can read its summary.
    CliResult resume(const fs::path& pack, std::vector<std::string> extra = {}) {
        std::vector<std::string> args{"resume", pack.string(), "--model", test::ROUTED_MODEL,
                                      "--json"};
        args.insert(args.end(), extra.begin(), extra.end());
        return test::run_cli_in_process(args, services_);
    }

    // The pack folder is read from the JSON summary on standard output.
    static fs::path pack_of(const CliResult& result) {
        return Json::parse(result.out)["pack_folder"].get<std::string>();
    }

    // The bytes of each reference a request to `prompt` carried, in order.
    std::vector<std::vector<std::string>> references_sent(const std::string& prompt) const {
        // One inner vector per request to that prompt, in the order the server kept them. A
        // request without input_references gives an empty vector.
        std::vector<std::vector<std::string>> sent;
        for (const auto& request : routed_.server.requests_to(RoutedStandIn::images_path(prompt))) {
            std::vector<std::string> images;
            const Json body = request.json();
            if (body.contains("input_references")) {
                for (const Json& part : body["input_references"]) {
                    const std::string url = part["image_url"]["url"].get<std::string>();
                    // The part after the first comma of the data URL is decoded. Bytes that fail
                    // to decode become "?", so the comparison shows the failure.
                    images.push_back(
                        lenient_base64_decode(url.substr(url.find(',') + 1)).value_or("?"));
                }
            }
            sent.push_back(images);
        }
        return sent;
    }

    // A 4000-byte whole image, used as the style reference.
    const std::string STYLE = test::whole_png(4000);
    test::TempFolder home_;
    test::TempFolder output_;
    // An OpenRouter-shaped key for the routed provider.
    MemoryCredentialStore store_{std::string("sk-or-v1-references")};
    RoutedStandIn routed_;
    cli::CliServices services_;
};

// Every request carries each reference, in the order given. The pack keeps a numbered copy of each
// and lists the copies in its record.
TEST_F(CliReferences, EveryRequestCarriesThemAndThePackKeepsCopies) {
    routed_.answer_images(2);
    const std::string style = (home_ / "style.png").string();
    const std::string face = (home_ / "face.jpg").string();

    // style.png is passed first and face.jpg second, so that order must come back in every
    // request.
    const CliResult result = generate(2, {"--reference", style, "--reference", face});

    ASSERT_EQ(result.code, cli::EXIT_ALL_SAVED) << result.err;
    const std::vector<std::string> both{STYLE, JPEG};
    EXPECT_EQ(references_sent("p1"), (std::vector<std::vector<std::string>>{both}));
    EXPECT_EQ(references_sent("p2"), (std::vector<std::vector<std::string>>{both}));
    const fs::path pack = pack_of(result);
    // Copies are named by position, two digits from 01, and keep their own extension.
    EXPECT_EQ(test::read_bytes(pack / "references" / "reference_01.png"), STYLE);
    EXPECT_EQ(test::read_bytes(pack / "references" / "reference_02.jpg"), JPEG);
    const Json record = Json::parse(test::read_bytes(pack / "metadata.json"));
    // The record lists the copies by paths relative to the pack.
    EXPECT_EQ(record["reference_images"],
              Json::array({"references/reference_01.png", "references/reference_02.jpg"}));
    EXPECT_FALSE(record.contains("anchor_first"));

    // Without references: no folder and no new member in the record.
    const CliResult plain = generate(1, {});
    // A second run in the same fixture, this time without references.
    ASSERT_EQ(plain.code, cli::EXIT_ALL_SAVED);
    EXPECT_FALSE(fs::exists(pack_of(plain) / "references"));
    const Json plain_record = Json::parse(test::read_bytes(pack_of(plain) / "metadata.json"));
    EXPECT_FALSE(plain_record.contains("reference_images"));
    EXPECT_FALSE(plain_record.contains("anchor_first"));
    // back() is the newest p1 request, the one from the plain run, and it carried nothing.
    EXPECT_EQ(references_sent("p1").back(), std::vector<std::string>{});
}

// With --anchor-first, p1 is requested alone. Only once image_001.png is in the pack do the other
// five go out, and each carries that image as its only reference.
TEST_F(CliReferences, TheFirstImageGoesWithEveryOtherAndNothingStartsBeforeItIsSaved) {
    answer_whole(6);
    // The counter is atomic because the hook is shared by all jobs of a --jobs 4 run.
    std::atomic<int> started_early{0};
    // Called before each request with its prompt. p1 is exempt, since it is the image everything
    // else waits for.
    routed_.before_request = [&](const std::string& prompt) {
        if (prompt == "p1") {
            return;
        }
        // Image 1 must be in its pack before any other request leaves.
        bool saved = false;
        // Searches the whole output tree, because the pack folder's name is not known before the
        // run.
        for (const auto& pack : fs::recursive_directory_iterator(output_.path())) {
            saved = saved || pack.path().filename() == "image_001.png";
        }
        if (!saved) {
            ++started_early;
        }
    };

    const CliResult result = generate(6, {"--anchor-first", "--jobs", "4"});

    ASSERT_EQ(result.code, cli::EXIT_ALL_SAVED) << result.err;
    // No request other than p1's left before the first image was saved.
    EXPECT_EQ(started_early.load(), 0);
    // p1 carried no reference.
    EXPECT_EQ(references_sent("p1"), (std::vector<std::vector<std::string>>{{}}));
    for (const std::string prompt : {"p2", "p3", "p4", "p5", "p6"}) {
        EXPECT_EQ(references_sent(prompt), (std::vector<std::vector<std::string>>{{FIRST_IMAGE}}))
            << prompt;
    }
    const Json record = Json::parse(test::read_bytes(pack_of(result) / "metadata.json"));
    // The record marks the anchor, but lists no reference images, since none were given.
    EXPECT_EQ(record["anchor_first"], true);
    EXPECT_FALSE(record.contains("reference_images"));
}

// If the first image fails, nothing else is tried. All four requests went to p1, so no other
// prompt was ever sent and nothing was saved.
TEST_F(CliReferences, AFirstImageThatFailsEndsTheBatch) {
    routed_.answer_images(5);
    routed_.answer_error("p1", 500, "Upstream trouble");

    const CliResult result = generate(5, {"--anchor-first", "--jobs", "4"});

    EXPECT_EQ(result.code, cli::EXIT_NOTHING_SAVED);
    EXPECT_NE(result.err.find("The first image failed"), std::string::npos) << result.err;
    EXPECT_EQ(routed_.requests_for("p1"), 4);
    EXPECT_EQ(routed_.request_count(), 4);
}

// Resume sends the pack's own copies of the references again, followed by the first image. It
// requests only the images that are missing.
TEST_F(CliReferences, ResumeSendsThePacksOwnReferencesAndAnchorAgain) {
    answer_whole(3);
    routed_.answer_error("p3", 500, "Upstream trouble");
    const std::string style = (home_ / "style.png").string();
    // p3 fails on the first run, so the pack ends partly saved.
    const CliResult first = generate(3, {"--reference", style, "--anchor-first", "--jobs", "2"});
    ASSERT_EQ(first.code, cli::EXIT_SOME_FAILED) << first.err;
    const fs::path pack = pack_of(first);
    // The user's file changes afterwards: the pack's copy is what goes out again.
    test::write_bytes(home_ / "style.png", test::whole_png(123));

    // The answers are reset, so p3 succeeds this time.
    answer_whole(3);
    const CliResult resumed = resume(pack);

    ASSERT_EQ(resumed.code, cli::EXIT_ALL_SAVED) << resumed.err;
    // p3 carries the style copy first and the first image last, and the copy still holds the bytes
    // from before the file changed.
    EXPECT_EQ(references_sent("p3").back(), (std::vector<std::string>{STYLE, FIRST_IMAGE}));
    // p1 and p2 were already saved, so resume did not ask for them again.
    EXPECT_EQ(routed_.requests_for("p1"), 1);
    EXPECT_EQ(routed_.requests_for("p2"), 1);
    const Json record = Json::parse(test::read_bytes(pack / "metadata.json"));
    EXPECT_EQ(record["reference_images"], Json::array({"references/reference_01.png"}));
    EXPECT_EQ(record["anchor_first"], true);

    // Options that contradict the pack are refused; the same ones are not.
    const int before = routed_.request_count();
    // A different reference contradicts the pack and is refused as a usage error.
    const CliResult other = resume(pack, {"--reference", (home_ / "face.jpg").string()});
    EXPECT_EQ(other.code, cli::EXIT_USAGE);
    EXPECT_NE(other.err.find("--reference differs from the pack's own"), std::string::npos)
        << other.err;
    // Same bytes under another file name: the comparison goes by content, not by path, so this
    // resume is accepted.
    test::write_bytes(home_ / "same.png", STYLE);
    EXPECT_EQ(resume(pack, {"--reference", (home_ / "same.png").string()}).code,
              cli::EXIT_ALL_SAVED);
    // The accepted resume found nothing left to request.
    EXPECT_EQ(routed_.request_count(), before);
}

// Each bad input ends with its own code and message before any request is sent. Files that cannot
// be found or read give a no-input code; wrong content, size or count gives a usage error.
TEST_F(CliReferences, BadReferencesAreRefusedBeforeAnyRequest) {
    test::write_bytes(home_ / "notes.txt", "a shopping list");
    test::write_bytes(home_ / "huge.png", test::whole_png(20'000'001));
    // A folder named like an image cannot be read as one.
    fs::create_directory(home_ / "folder.png");
    const std::string style = (home_ / "style.png").string();
    // Nine references, one more than the limit of 8.
    std::vector<std::string> nine;
    for (int i = 0; i < 9; ++i) {
        nine.insert(nine.end(), {"--reference", style});
    }
    const struct {
        std::vector<std::string> args;
        int code;
        std::string said;
    } cases[] = {
        {{"--reference", (home_ / "gone.png").string()},
         cli::EXIT_NO_INPUT,
         "Reference image not found: " + (home_ / "gone.png").string()},
        {{"--reference", (home_ / "folder.png").string()},
         cli::EXIT_NO_INPUT,
         "Cannot read the reference image"},
        {{"--reference", (home_ / "notes.txt").string()},
         cli::EXIT_USAGE,
         "notes.txt is not a PNG, JPEG or WebP image."},
        {{"--reference", (home_ / "huge.png").string()}, cli::EXIT_USAGE, "is larger than 20 MB."},
        {nine, cli::EXIT_USAGE, "At most 8 reference images"},
    };
    // Each case is a separate one-prompt run.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.said);
        const CliResult result = generate(1, c.args);
        EXPECT_EQ(result.code, c.code);
        EXPECT_NE(result.err.find(c.said), std::string::npos) << result.err;
    }

    // A model that the service's list (kept from an earlier fetch) says reads text only.
    test::InstalledLiveModels lists;
    // The kept OpenRouter list marks the routed model's identifier with false in its third field,
    // and generate reads that as a model that takes no image input.
    keep_list(settings_folder(home_.path()), "OpenRouter",
              LiveModelList{std::chrono::system_clock::now(),
                            {{"google/gemini-2.5-flash-image", "", false, std::nullopt}}});
    // Plain references and the anchor are both image input, so both are refused.
    for (const auto& args : {std::vector<std::string>{"--reference", style},
                             std::vector<std::string>{"--anchor-first"}}) {
        const CliResult result = generate(1, args);
        EXPECT_EQ(result.code, cli::EXIT_USAGE);
        EXPECT_NE(result.err.find("takes no reference images"), std::string::npos) << result.err;
    }
    // None of the runs in this test sent a request or created a pack.
    EXPECT_EQ(routed_.request_count(), 0);
    EXPECT_TRUE(fs::is_empty(output_.path()));
}

// The dry-run plan reports the number of references and the anchor, and says that the quote does
// not include them.
TEST_F(CliReferences, TheDryRunNamesThemAndTheQuoteSaysTheyAreNotPriced) {
    const CliResult plan =
        generate(2, {"--dry-run", "--reference", (home_ / "style.png").string(), "--anchor-first"});
    ASSERT_EQ(plan.code, cli::EXIT_ALL_SAVED) << plan.err;
    const Json json = Json::parse(plan.out);
    EXPECT_EQ(json["references"], 1);
    EXPECT_EQ(json["anchor_first"], true);
    // references_priced is false: the quote does not cover the images sent along with the prompts.
    EXPECT_EQ(json["references_priced"], false);
    EXPECT_EQ(routed_.request_count(), 0);
    EXPECT_TRUE(fs::is_empty(output_.path()));
}

}  // namespace
}  // namespace orvanta
