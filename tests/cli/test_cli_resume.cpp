// `orvanta-cli resume PACK` in-process against the local HTTPS stand-in: a pack that did not
// get all its images is finished into the pack one run would have made, with the pack's own
// settings, date and time; settings that contradict the pack, and packs that cannot be read,
// are refused before anything is requested.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/exit_codes.h"
#include "cli_run.h"
#include "core/catalogue/style_enhancer.h"
#include "core/pack/file_naming.h"
#include "core/pack/pack_finishing.h"
#include "core/pack/pack_lock.h"
#include "core/pack/pack_metadata.h"
#include "core/settings/memory_credential_store.h"
#include "pack_files.h"
#include "routed_stand_in.h"
#include "support/temp_folder.h"
#include "support/test_data.h"

namespace orvanta {
namespace {

namespace fs = std::filesystem;
using test::CliResult;
using test::RoutedStandIn;

// Standard-error text expected word for word when a resume finds every image already in place,
// with and without --json.
constexpr const char* NOTHING_TO_DO = "Nothing to do: every image of the pack is there.\n";

// A pack's files, names to bytes, for "nothing changed" checks.
std::map<std::string, std::string> files_of(const fs::path& pack) {
    // Keys are paths relative to the pack, so files in subfolders such as references/ are compared
    // too.
    std::map<std::string, std::string> files;
    // A folder that is gone yields an empty map instead of an error, which the "no such folder"
    // case below relies on.
    if (fs::is_directory(pack)) {
        for (const auto& entry : fs::recursive_directory_iterator(pack)) {
            if (!entry.is_directory()) {
                files[entry.path().lexically_relative(pack).string()] =
                    test::read_bytes(entry.path());
            }
        }
    }
    return files;
}

// Builds the creation time recorded by make_pack; it matches the date and time written into the
// folder names used below.
std::tm made_at() {
    std::tm time{};
    // std::tm counts years from 1900 and months from zero, so tm_mon of 1 is the second month.
    time.tm_year = 2022 - 1900;
    time.tm_mon = 1;
    time.tm_mday = 3;
    time.tm_hour = 4;
    time.tm_min = 5;
    time.tm_sec = 6;
    return time;
}

// Each test gets a fresh home folder, credential store, RoutedStandIn and services, so requests
// counted by one test never show up in another.
class CliResume : public testing::Test {
  protected:
    CliResume() {
        // Bundles what the in-process CLI is given in place of the real machine, so every run
        // reads this home folder, this store and routed_'s providers.
        services_.home_dir = home_.path();
        services_.credentials = [this]() -> CredentialStore& { return store_; };
        // Every environment lookup answers "unset", so no variable of the real environment can
        // reach a run.
        services_.environment = [](const std::string&) -> std::optional<std::string> {
            return std::nullopt;
        };
        services_.providers = &routed_.registry;
        // Pauses return at once, keeping any waits inside a run from slowing the tests.
        services_.pause = [](int) {};
        services_.cancellation = &cancellation_;
    }

    // Prompt "pK" answered with a whole PNG of its own: a finished pack's images must be whole.
    static std::string image_for(const std::string& prompt) {
        // substr(1) drops the leading 'p', so "p3" gives whole_png(1000 + 37 * 3) =
        // whole_png(1111); each prompt number gives a different argument.
        return test::whole_png(1000 + 37 * std::stoul(prompt.substr(1)));
    }

    // Sets the default answer for each of p1..pN to a JSON body carrying that prompt's image in
    // base64; the first test calls it again to replace earlier scripted errors.
    void answer_images(int count) {
        for (const auto& prompt : RoutedStandIn::prompts(count)) {
            routed_.server.set_default(
                RoutedStandIn::images_path(prompt),
                test::ScriptedAnswer::json(
                    {{"data", {{{"b64_json", test::base64_encode(image_for(prompt))}}}}}));
        }
    }

    CliResult generate(int count, std::vector<std::string> extra) {
        // Every generate gets its own output folder, so two runs in one test never share a parent
        // folder.
        outputs_.push_back(std::make_unique<test::TempFolder>());
        const fs::path prompts = home_ / "prompts.txt";
        // The prompts file sits in home_ and is rewritten on each call with the text for the given
        // count.
        test::write_bytes(prompts, RoutedStandIn::prompt_file_text(count));
        std::vector<std::string> args{"generate", prompts.string(),
                                      "--model",  test::ROUTED_MODEL,
                                      "--out",    outputs_.back()->path().string()};
        // Extra options follow the fixed ones, so a test can add --variations, --jobs, --project
        // or --json.
        args.insert(args.end(), extra.begin(), extra.end());
        return test::run_cli_in_process(args, services_);
    }

    CliResult resume(const fs::path& pack, std::vector<std::string> extra = {}) {
        // resume always names the routed model; the pack path is passed as given, even when it no
        // longer exists.
        std::vector<std::string> args{"resume", pack.string(), "--model", test::ROUTED_MODEL};
        args.insert(args.end(), extra.begin(), extra.end());
        return test::run_cli_in_process(args, services_);
    }

    // A pack laid out by hand under output/Summer Sale/: prompts p1..pN, whole images at the
    // given names, and its record when `variations` is given for it.
    fs::path make_pack(const std::string& folder_name, int prompts,
                       const std::vector<std::string>& whole_images,
                       std::optional<int> recorded_variations = std::nullopt) {
        // A fresh output folder per pack, so several packs with the same folder name can be made
        // in one test.
        outputs_.push_back(std::make_unique<test::TempFolder>());
        const fs::path pack = outputs_.back()->path() / "Summer Sale" / folder_name;
        fs::create_directories(pack);
        // The pack's prompts.txt holds the same prompt texts that answer_images serves.
        save_prompts_file(pack, RoutedStandIn::prompts(prompts));
        for (const auto& name : whole_images) {
            // substr(6, 3) takes the three digits after "image_", so "image_001_01.png" becomes
            // "p001"; stoul in image_for reads that as 1, giving the same bytes a finished run
            // would save for p1.
            test::write_bytes(pack / name, image_for("p" + name.substr(6, 3)));
        }
        if (recorded_variations) {
            // The record uses the project "Summer: Sale", size 1:1 and style Cinematic; the
            // contradiction cases compare --aspect and --style against these values.
            save_metadata_file(pack,
                               PackMetadata::create("Summer: Sale", made_at(), "1:1", "Cinematic",
                                                    *recorded_variations, prompts, 1));
        }
        return pack;
    }

    static fs::path pack_of(const CliResult& result) {
        std::string path = result.out;
        // Text-mode runs print the pack path followed by a newline; stripping the trailing
        // newlines leaves a usable path.
        while (!path.empty() && path.back() == '\n') {
            path.pop_back();
        }
        return path;
    }

    test::TempFolder home_;
    std::vector<std::unique_ptr<test::TempFolder>> outputs_;
    // Holds a key from the start; tests that need a run without a key reset it.
    MemoryCredentialStore store_{std::string("sk-stored-1234")};
    RoutedStandIn routed_;
    BatchCancellation cancellation_;
    cli::CliServices services_;
};

// Six prompts with two variations where p2 and p5 are refused leave ten of the twelve images;
// resume must add exactly the missing four.
TEST_F(CliResume, APartialPackFinishedEqualsOneMadeInOneGo) {
    answer_images(6);
    routed_.answer_error("p2", 400, "Prompt refused");
    routed_.answer_error("p5", 400, "Prompt refused");
    const CliResult partial =
        generate(6, {"--variations", "2", "--jobs", "2", "--project", "Birds"});
    ASSERT_EQ(partial.code, cli::EXIT_SOME_FAILED) << partial.err;
    const fs::path pack = pack_of(partial);
    // A pack made long ago keeps its own date and time.
    Json record = test::metadata_of(pack);
    record["date"] = "2021-03-04";
    record["time"] = "05:06:07";
    test::write_bytes(pack / "metadata.json", dumps_json(record, 2));

    // Answers every prompt again so p2 and p5 now succeed, as the generated count of 4 below
    // requires.
    answer_images(6);
    std::map<std::string, int> asked_before;
    // Counts taken before the resume, so only the requests it makes are measured.
    for (const auto& prompt : RoutedStandIn::prompts(6)) {
        asked_before[prompt] = routed_.requests_for(prompt);
    }
    // Uses a different --jobs than the partial run; the finished pack must still match one made in
    // a single run.
    const CliResult finished = resume(pack, {"--jobs", "4", "--json"});

    EXPECT_EQ(finished.code, cli::EXIT_ALL_SAVED) << finished.err;
    const Json result = loads_json(finished.out);
    EXPECT_EQ(result["pack_folder"], pack.string());
    EXPECT_EQ(result["generated"], 4);
    EXPECT_EQ(result["failed"], 0);
    EXPECT_EQ(result["total"], 4);
    for (const auto& prompt : RoutedStandIn::prompts(6)) {
        // Only the two refused prompts are asked again, once per variation: 2 requests each, 0 for
        // the rest.
        const int expected = prompt == "p2" || prompt == "p5" ? 2 : 0;
        EXPECT_EQ(routed_.requests_for(prompt) - asked_before[prompt], expected) << prompt;
    }

    // A single run with the same settings but the default jobs, whose pack must hold the same
    // contents as the resumed one.
    const CliResult one_go = generate(6, {"--variations", "2", "--project", "Birds"});
    ASSERT_EQ(one_go.code, cli::EXIT_ALL_SAVED) << one_go.err;
    EXPECT_EQ(test::pack_contents(pack), test::pack_contents(pack_of(one_go)));
    EXPECT_EQ(test::metadata_of(pack)["date"], "2021-03-04");
    EXPECT_EQ(test::metadata_of(pack)["time"], "05:06:07");
}

// The folder's trailing "_2" is a suffix; the expected record below takes its date and time from
// the rest of the name and its project from the parent folder.
TEST_F(CliResume, APackWithoutRecordIsFinishedWithTheSettingsGiven) {
    // The window was closed halfway: no metadata.json, and one image cut short.
    const fs::path pack =
        make_pack("Pack_2022-02-03_04-05-06_2", 3, {"image_001_01.png", "image_002_01.png"});
    // A 300-byte fake PNG is not whole, so resume treats image_001_02.png as missing and replaces
    // it.
    test::write_bytes(pack / "image_001_02.png", test::fake_png(300));
    answer_images(3);

    const CliResult result = resume(
        pack, {"--variations", "2", "--aspect", "9:16", "--style", "Cinematic", "--jobs", "3"});

    EXPECT_EQ(result.code, cli::EXIT_ALL_SAVED) << result.err;
    EXPECT_EQ(result.out, pack.string() + "\n");
    // With two variations: p1 lacks only its cut-short _02, p2 lacks _02 and p3 lacks both, giving
    // 1, 1 and 2 requests.
    EXPECT_EQ(routed_.requests_for("p1"), 1);
    EXPECT_EQ(routed_.requests_for("p2"), 1);
    EXPECT_EQ(routed_.requests_for("p3"), 2);
    for (const auto& request : routed_.server.requests()) {
        // Every request carries the size given on the command line, and its prompt carries the
        // Cinematic suffix.
        EXPECT_EQ(request.json()["aspect_ratio"], "9:16");
        EXPECT_NE(request.json()["prompt"].get<std::string>().find(STYLE_SUFFIXES.at("Cinematic")),
                  std::string::npos);
    }
    EXPECT_EQ(test::read_bytes(pack / "image_001_02.png"), image_for("p1"));
    // With no record, the written one is built from the options given and the images now present:
    // 3 prompts times 2 variations gives 6.
    EXPECT_EQ(test::metadata_of(pack), (Json{{"project_name", "Summer Sale"},
                                             {"date", "2022-02-03"},
                                             {"time", "04:05:06"},
                                             {"image_size", "9:16"},
                                             {"style", "Cinematic"},
                                             {"variations", 2},
                                             {"prompt_count", 3},
                                             {"generated_images", 6}}));
}

TEST_F(CliResume, APackWithNeitherRecordNorImageSaysWhatItAssumes) {
    const fs::path pack = make_pack("Pack_2022-02-03_04-05-06", 2, {});
    answer_images(2);

    // With no record, no image and no options, resume assumes its defaults and reports them on
    // standard error.
    const CliResult assumed = resume(pack, {});
    EXPECT_EQ(assumed.code, cli::EXIT_ALL_SAVED) << assumed.err;
    EXPECT_NE(assumed.err.find("no metadata.json and no image yet: finishing it at 16:9, style "
                               "None, 1 variation per prompt"),
              std::string::npos)
        << assumed.err;

    // What the command line gives wins, and the line says so.
    const fs::path second = make_pack("Pack_2022-02-03_04-05-07", 2, {});
    const CliResult given =
        resume(second, {"--variations", "2", "--aspect", "1:1", "--style", "Cinematic"});
    EXPECT_EQ(given.code, cli::EXIT_ALL_SAVED) << given.err;
    EXPECT_NE(given.err.find("finishing it at 1:1, style Cinematic, 2 variations per prompt"),
              std::string::npos)
        << given.err;
    EXPECT_EQ(test::metadata_of(second)["variations"], 2);
}

TEST_F(CliResume, SettingsThatContradictThePackAreBadUsage) {
    // Each case lays out a pack with the given images and optional recorded variations, runs
    // resume with the given options and expects a usage error naming the given text.
    const struct {
        const char* name;
        std::vector<std::string> images;
        std::optional<int> recorded_variations;
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {"variations left out, the images have several",
         {"image_001_01.png", "image_001_02.png"},
         std::nullopt,
         {},
         "image_001_01.png, which 1 variation per prompt (the default) would not have made"},
        {"several variations given, the images have one",
         {"image_001.png"},
         std::nullopt,
         {"--variations", "2"},
         "image_001.png, which 2 variations per prompt would not have made"},
        {"a variation above the count given",
         {"image_001_01.png", "image_001_04.png"},
         std::nullopt,
         {"--variations", "2"},
         "image_001_04.png"},
        {"variations other than the record's",
         {},
         2,
         {"--variations", "4"},
         "--variations 4 differs from the pack's own 2 variations per prompt"},
        {"size other than the record's",
         {},
         2,
         {"--aspect", "16:9"},
         "--aspect 16:9 differs from the pack's own image size 1:1"},
        {"style other than the record's",
         {},
         2,
         {"--style", "None"},
         "--style None differs from the pack's own style Cinematic"},
        {"unknown size", {}, 2, {"--aspect", "4:3"}, "Unknown image size \"4:3\""},
        {"jobs out of range", {}, 2, {"--jobs", "0"}, "--jobs must be between 1 and 16"},
        {"an option resume does not have", {}, 2, {"--project", "Other"}, "--project"},
    };
    // Requests would succeed if any were made; the count check after the loop shows that none
    // were.
    answer_images(2);
    for (const auto& c : cases) {
        const fs::path pack =
            make_pack("Pack_2022-02-03_04-05-06", 2, c.images, c.recorded_variations);
        // Snapshot of the pack before the run, so a refused run can be shown to have changed
        // nothing.
        const auto before = files_of(pack);

        const CliResult result = resume(pack, c.args);

        EXPECT_EQ(result.code, cli::EXIT_USAGE) << c.name << "\n" << result.err;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << c.name << "\n" << result.err;
        EXPECT_TRUE(result.out.empty()) << c.name;
        // The folder listing must match byte for byte: no record, lock or image is left behind.
        EXPECT_EQ(files_of(pack), before) << c.name;
    }
    EXPECT_EQ(routed_.request_count(), 0);

    // The record's own values may be repeated.
    const fs::path pack = make_pack("Pack_2022-02-03_04-05-06", 2, {"image_001_01.png"}, 2);
    const CliResult same =
        resume(pack, {"--variations", "2", "--aspect", "1:1", "--style", "Cinematic"});
    EXPECT_EQ(same.code, cli::EXIT_ALL_SAVED) << same.err;
    EXPECT_EQ(routed_.request_count(), 3);
}

TEST_F(CliResume, APackThatCannotBeReadIsRefused) {
    // Builds a spoiler that rewrites one member of the record; a null value removes the member
    // instead.
    const auto with_record = [](const char* member, Json value) {
        return [member, value](const fs::path& pack) {
            Json record = test::metadata_of(pack);
            if (value.is_null()) {
                record.erase(member);
            } else {
                record[member] = value;
            }
            test::write_bytes(pack / "metadata.json", dumps_json(record, 2));
        };
    };
    // Builds a spoiler that overwrites a file of the pack with the given bytes.
    const auto with_file = [](const char* name, std::string bytes) {
        return [name, bytes](const fs::path& pack) { test::write_bytes(pack / name, bytes); };
    };
    // Each case spoils a freshly made pack one way and expects exit code EXIT_NO_INPUT, the given
    // message, no standard output and an untouched pack.
    const struct {
        const char* name;
        std::function<void(const fs::path&)> spoil;
        const char* message;
    } cases[] = {
        {"no such folder", [](const fs::path& pack) { fs::remove_all(pack); }, "Not a pack folder"},
        {"no prompts.txt", [](const fs::path& pack) { fs::remove(pack / "prompts.txt"); },
         "prompts.txt cannot be read (No such file or directory)"},
        {"prompts.txt not UTF-8", with_file("prompts.txt", "p1\n\n\xff\xfe"),
         "prompts.txt is not UTF-8 text"},
        {"prompts.txt without a prompt", with_file("prompts.txt", " \n\n "),
         "prompts.txt holds no prompt"},
        {"metadata.json not JSON", with_file("metadata.json", "{\"project_name\": "),
         "metadata.json is not valid JSON"},
        {"a member missing", with_record("style", nullptr), "metadata.json has no \"style\""},
        {"a member of the wrong kind", with_record("variations", "2"),
         "\"variations\" that is not a whole number"},
        {"another prompt count", with_record("prompt_count", 5),
         "counts 5 prompts, but prompts.txt holds 3"},
        {"an unknown size", with_record("image_size", "4:3"), "unknown image size \"4:3\""},
        {"a date in another form", with_record("date", "2022/02/03"),
         "date that is not YYYY-MM-DD"},
        // A record must not point a finishing run at files outside its pack.
        {"a reference outside the pack", with_record("reference_images", Json::array({"../x.png"})),
         "names a reference image that is not references/reference_01.png"},
        {"references out of order",
         with_record("reference_images", Json::array({"references/reference_02.png"})),
         "names a reference image that is not references/reference_01.png"},
        {"references that are no list", with_record("reference_images", "a.png"),
         "\"reference_images\" that is not a list"},
        {"an anchor that is no flag", with_record("anchor_first", "yes"),
         "\"anchor_first\" that is not true or false"},
        {"a reference copy that is gone",
         with_record("reference_images", Json::array({"references/reference_01.png"})),
         "The pack's references cannot be sent again. Reference image not found"},
        {"a reference copy that is a link",
         [](const fs::path& pack) {
             // Points the record at reference_01.png and makes that file a symbolic link to a
             // whole PNG outside the pack.
             Json record = test::metadata_of(pack);
             record["reference_images"] = Json::array({"references/reference_01.png"});
             test::write_bytes(pack / "metadata.json", dumps_json(record, 2));
             fs::create_directory(pack / "references");
             test::write_bytes(pack.parent_path() / "elsewhere.png", test::whole_png(100));
             fs::create_symlink(pack.parent_path() / "elsewhere.png",
                                pack / "references" / "reference_01.png");
         },
         "is a link, not a file of the pack"},
    };
    for (const auto& c : cases) {
        // Each pack has 3 prompts, the image image_001.png and a record with 1 variation, so a run
        // left unrefused would have images to request.
        const fs::path pack = make_pack("Pack_2022-02-03_04-05-06", 3, {"image_001.png"}, 1);
        c.spoil(pack);
        const auto before = files_of(pack);

        // --json is given, yet no JSON may appear: refusals write only to standard error.
        const CliResult result = resume(pack, {"--json"});

        EXPECT_EQ(result.code, cli::EXIT_NO_INPUT) << c.name << "\n" << result.err;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << c.name << "\n" << result.err;
        EXPECT_TRUE(result.out.empty()) << c.name;
        EXPECT_EQ(files_of(pack), before) << c.name;
    }
    // No case may reach the network, even when the record is only partly wrong.
    EXPECT_EQ(routed_.request_count(), 0);
}

TEST_F(CliResume, AWholePackNeedsNothingNotEvenAKey) {
    // With no stored key, a pack needing no images must still succeed, since nothing is requested.
    store_.key.reset();
    const fs::path pack = make_pack(
        "Pack_2022-02-03_04-05-06", 2,
        {"image_001_01.png", "image_001_02.png", "image_002_01.png", "image_002_02.png"}, 2);
    const auto before = files_of(pack);

    const CliResult text = resume(pack);
    const CliResult json = resume(pack, {"--json"});

    EXPECT_EQ(text.code, cli::EXIT_ALL_SAVED) << text.err;
    EXPECT_EQ(text.out, pack.string() + "\n");
    EXPECT_EQ(text.err, NOTHING_TO_DO);
    EXPECT_EQ(json.code, cli::EXIT_ALL_SAVED) << json.err;
    EXPECT_EQ(json.err, NOTHING_TO_DO);
    const Json result = loads_json(json.out);
    EXPECT_EQ(result["pack_folder"], pack.string());
    EXPECT_EQ(result["generated"], 0);
    EXPECT_EQ(result["failed"], 0);
    // total is the number of images this run had to make, 0 here, not the size of the pack.
    EXPECT_EQ(result["total"], 0);
    EXPECT_EQ(result["failures"], Json::array());
    EXPECT_EQ(result["error"], nullptr);
    EXPECT_EQ(routed_.request_count(), 0);
    EXPECT_EQ(files_of(pack), before);
}

// Each case resumes a pack of 4 prompts with one variation where only image_001.png exists, so
// p2..p4 are missing; the fields give the scripted failures, key and lock state, the expected exit
// code, the number of prompts asked and the whole images afterwards.
TEST_F(CliResume, HowTheRunEndsIsItsExitCode) {
    const struct {
        const char* name;
        std::vector<std::string> failing;
        int failing_status;
        bool key;
        bool held_elsewhere;
        bool interrupt;
        int code;
        int prompts_asked;
        // The 401 case expects only one prompt asked, so a rejected key ends the run instead of
        // trying each prompt.
        int in_pack;  // whole images afterwards
    } cases[] = {
        {"all saved", {}, 0, true, false, false, cli::EXIT_ALL_SAVED, 3, 4},
        {"one fails again", {"p3"}, 400, true, false, false, cli::EXIT_SOME_FAILED, 3, 3},
        {"all fail again",
         {"p2", "p3", "p4"},
         400,
         true,
         false,
         false,
         cli::EXIT_NOTHING_SAVED,
         3,
         1},
        {"key rejected",
         {"p2", "p3", "p4"},
         401,
         true,
         false,
         false,
         cli::EXIT_NOTHING_SAVED,
         1,
         1},
        {"no key", {}, 0, false, false, false, cli::EXIT_NOTHING_SAVED, 0, 1},
        {"another run finishing it", {}, 0, true, true, false, cli::EXIT_PACK_BUSY, 0, 1},
        {"interrupted", {}, 0, true, false, true, cli::EXIT_INTERRUPTED, 1, 2},
    };
    for (const auto& c : cases) {
        // The defaults are reset per case, and the case's failures are then scripted over them.
        answer_images(4);
        for (const auto& prompt : c.failing) {
            routed_.answer_error(prompt, c.failing_status, "Refused");
        }
        if (c.key) {
            store_.key = "sk-stored-1234";
        } else {
            store_.key.reset();
        }
        // Each case gets its own cancellation, so a stop made in one case cannot carry into
        // another.
        BatchCancellation cancellation;
        services_.cancellation = &cancellation;
        // In the interrupted case the first request triggers the stop; the case expects that
        // request's image saved (2 in the pack) and no other prompt asked.
        routed_.before_request = [&](const std::string&) {
            if (c.interrupt) {
                cancellation.stop();  // what the first Ctrl+C does
            }
        };
        const fs::path pack = make_pack("Pack_2022-02-03_04-05-06", 4, {"image_001.png"}, 1);
        std::optional<PackLock> other_run;
        if (c.held_elsewhere) {
            // Holding the pack's lock here makes resume find it busy; the lock is released when
            // other_run leaves scope at the end of the iteration.
            other_run.emplace(pack);
        }
        std::map<std::string, int> asked_before;
        for (const auto& prompt : RoutedStandIn::prompts(4)) {
            asked_before[prompt] = routed_.requests_for(prompt);
        }

        const CliResult result = resume(pack, {"--json"});

        EXPECT_EQ(result.code, c.code) << c.name << "\n" << result.err;
        int prompts_asked = 0;
        for (const auto& prompt : RoutedStandIn::prompts(4)) {
            // A prompt counts once however many requests it got during this run.
            prompts_asked += routed_.requests_for(prompt) > asked_before[prompt] ? 1 : 0;
        }
        EXPECT_EQ(prompts_asked, c.prompts_asked) << c.name;
        // missing_positions for 4 prompts and 1 variation; four minus the missing gives the whole
        // images present.
        EXPECT_EQ(4 - static_cast<int>(missing_positions(pack, 4, 1).size()), c.in_pack) << c.name;
        // Checked only where the run saved something; the saved count must be in the record, and
        // the record's date must be kept.
        if (c.in_pack > 1) {
            EXPECT_EQ(test::metadata_of(pack)["generated_images"], c.in_pack) << c.name;
            EXPECT_EQ(test::metadata_of(pack)["date"], "2022-02-03") << c.name;
        }
        // The case without a key is left out of this check; every case with a key expects the pack
        // path in the JSON, even a failing or busy run.
        if (c.key) {
            // Whatever happened, the pack is still there and named.
            EXPECT_EQ(loads_json(result.out)["pack_folder"], pack.string()) << c.name;
        }
        if (c.held_elsewhere) {
            EXPECT_NE(result.err.find("in use by another run"), std::string::npos) << result.err;
        }
    }
    // before_request captures the loop's local cancellation by reference; clearing it and
    // restoring the fixture's own cancellation leaves no reference to a finished loop variable.
    routed_.before_request = nullptr;
    services_.cancellation = &cancellation_;
}

TEST_F(CliResume, HelpNamesTheCommandAndItsExitCode) {
    const CliResult help = test::run_cli_in_process({"resume", "--help"}, services_);
    EXPECT_EQ(help.code, 0);
    for (const char* text :
         {"PACK", "--variations", "--jobs", "--json", "75   the pack is being"}) {
        EXPECT_NE(help.out.find(text), std::string::npos) << text << "\n" << help.out;
    }
    // A misspelt command is a usage error that lists the commands available.
    const CliResult unknown = test::run_cli_in_process({"resum"}, services_);
    EXPECT_EQ(unknown.code, cli::EXIT_USAGE);
    EXPECT_NE(unknown.err.find("Commands: generate, resume, models, key."), std::string::npos);
    // resume without a pack path is refused as a usage error.
    const CliResult no_pack = test::run_cli_in_process({"resume"}, services_);
    EXPECT_EQ(no_pack.code, cli::EXIT_USAGE);
    EXPECT_NE(no_pack.err.find("PACK is required"), std::string::npos) << no_pack.err;
}

}  // namespace
}  // namespace orvanta
