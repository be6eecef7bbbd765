/*
 * Runs the generate and key commands of the command-line program in process and checks exit code,
 * stdout, stderr and the pack folders they write. Each test scripts answers or errors on routed_,
 * runs the CLI through services_, and then inspects the files. The fixture wires services_ to a
 * temporary home, the in-memory store_, the map-backed environment_, routed_'s provider registry,
 * a pause that returns at once and a shared cancellation flag, so a test can change any of these
 * between runs. Parallel runs are made repeatable with before_request and after_request hooks that
 * hold requests on gates and latches.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "cli/exit_codes.h"
#include "cli_run.h"
#include "core/pack/pack_reading.h"
#include "core/settings/memory_credential_store.h"
#include "core/text/json_text.h"
#include "pack_files.h"
#include "routed_stand_in.h"
#include "support/log_capture.h"
#include "support/temp_folder.h"

namespace orvanta {
namespace {

namespace fs = std::filesystem;
using test::ArrivalGate;
using test::CliResult;
using test::Latch;
using test::RoutedStandIn;

// Seeds store_, so it is the key sent whenever neither a key file nor the environment gives one;
// TheKeyIsNeverShownOrWritten searches for it in every output.
constexpr const char* STORED_KEY = "sk-stored-9f8e7d6c5b4a";

// orvanta-cli's logic with an in-memory credential store, a temporary home and the real adapter
// pointed at the local stand-in.
class CliGenerate : public testing::Test {
  protected:
    CliGenerate() {
        services_.home_dir = home_.path();
        // Returns a reference to store_ itself, so a test that resets store_.key or
        // store_.available changes what every later run in that test sees.
        services_.credentials = [this]() -> CredentialStore& { return store_; };
        // Lookups read environment_, so a test can add or clear variables between runs; a name
        // that is not in the map yields nullopt.
        services_.environment = [this](const std::string& name) -> std::optional<std::string> {
            const auto found = environment_.find(name);
            if (found == environment_.end()) {
                return std::nullopt;
            }
            return found->second;
        };
        services_.providers = &routed_.registry;
        // Any wait the CLI asks for returns at once, so runs take no real time.
        services_.pause = [](int) {};
        // Shares cancellation_ with the run, so a request hook can call stop() partway through a
        // batch.
        services_.cancellation = &cancellation_;
    }

    // Overwrites the same home file on every call; the tests address its prompts as p1, p2 and so
    // on.
    fs::path write_prompts(int count) {
        const fs::path file = home_ / "prompts.txt";
        test::write_bytes(file, RoutedStandIn::prompt_file_text(count));
        return file;
    }

    // `generate` on `count` prompts into a new output folder, with the routed model.
    CliResult generate(int count, std::vector<std::string> extra = {}) {
        // Each call gets a fresh folder. unique_ptr keeps every folder alive until the test ends,
        // so a later check can still walk all of them, and outputs_.back() is always the folder of
        // the current run.
        outputs_.push_back(std::make_unique<test::TempFolder>());
        std::vector<std::string> args{"generate", write_prompts(count).string(),
                                      "--model",  test::ROUTED_MODEL,
                                      "--out",    outputs_.back()->path().string()};
        // Extra arguments go after the defaults.
        args.insert(args.end(), extra.begin(), extra.end());
        return test::run_cli_in_process(args, services_);
    }

    static fs::path pack_of(const CliResult& result) {
        // On success stdout is the pack folder path followed by a newline. Trailing newlines are
        // stripped to get the path, and empty output gives an empty path.
        std::string path = result.out;
        while (!path.empty() && path.back() == '\n') {
            path.pop_back();
        }
        return path;
    }

    test::TempFolder home_;
    // One folder per run made by generate() or pushed by a test; all of them are scanned in
    // TheKeyIsNeverShownOrWritten.
    std::vector<std::unique_ptr<test::TempFolder>> outputs_;
    MemoryCredentialStore store_{std::string(STORED_KEY)};
    std::map<std::string, std::string> environment_;
    RoutedStandIn routed_;
    // Declared before services_, which holds its address; members are destroyed in reverse order,
    // so services_ never outlives it.
    BatchCancellation cancellation_;
    cli::CliServices services_;
};

TEST_F(CliGenerate, EverythingSavedPrintsOnlyThePackFolder) {
    routed_.answer_images(3);

    // Three prompts with three jobs and a project name. The pack must land under <out>/Birds, with
    // stdout holding only its path.
    const CliResult result = generate(3, {"--jobs", "3", "--project", "Birds"});

    EXPECT_EQ(result.code, cli::EXIT_ALL_SAVED) << result.err;
    const fs::path pack = pack_of(result);
    EXPECT_EQ(result.out, pack.string() + "\n");
    EXPECT_EQ(pack.parent_path(), outputs_.back()->path() / "Birds");
    EXPECT_EQ(test::png_count(pack), 3);
    EXPECT_EQ(test::metadata_of(pack)["generated_images"], 3);
    EXPECT_EQ(test::metadata_of(pack)["project_name"], "Birds");
    EXPECT_NE(result.err.find("[Progress] 3/3 (100%)"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("Generated 3/3 images."), std::string::npos) << result.err;
}

TEST_F(CliGenerate, OneAndSixJobsGiveTheSamePackAndResult) {
    // 10 prompts with 2 variations each make 20 requests. Refusing p4 with a 400 fails both of its
    // variations, so 18 images are saved and 2 fail, at one job and at six alike.
    routed_.answer_images(10);
    routed_.answer_error("p4", 400, "Prompt refused");

    const CliResult one = generate(10, {"--variations", "2", "--json", "--jobs", "1"});
    const CliResult six = generate(10, {"--variations", "2", "--json", "--jobs", "6"});

    for (const CliResult* result : {&one, &six}) {
        EXPECT_EQ(result->code, cli::EXIT_SOME_FAILED) << result->err;
    }
    Json one_json = loads_json(one.out);
    Json six_json = loads_json(six.out);
    const fs::path one_pack = one_json["pack_folder"].get<std::string>();
    const fs::path six_pack = six_json["pack_folder"].get<std::string>();
    // Both runs must write byte-identical packs, so parallel work may not change image numbering
    // or the record.
    EXPECT_EQ(test::pack_contents(one_pack), test::pack_contents(six_pack));
    EXPECT_EQ(test::png_count(six_pack), 18);
    // Each run writes into its own output folder, so only pack_folder may differ between the two
    // summaries.
    one_json.erase("pack_folder");
    six_json.erase("pack_folder");
    EXPECT_EQ(one_json, six_json);
    EXPECT_EQ(six_json["generated"], 18);
    EXPECT_EQ(six_json["failed"], 2);
    EXPECT_EQ(six_json["total"], 20);
    EXPECT_EQ(six_json["failures"],
              Json::parse(R"([{"prompt_index":4,"variation":1,"message":"Prompt refused"},
                              {"prompt_index":4,"variation":2,"message":"Prompt refused"}])"));
}

TEST_F(CliGenerate, PartialAndTotalFailureEndWithTheirCodes) {
    // Each case names the prompts to fail with a 500, the expected exit code and how many of the 4
    // images are saved.
    const struct {
        const char* name;
        std::vector<std::string> failing;
        int code;
        int saved;
    } cases[] = {
        {"partial", {"p2"}, cli::EXIT_SOME_FAILED, 3},
        {"all failed", {"p1", "p2", "p3", "p4"}, cli::EXIT_NOTHING_SAVED, 0},
    };
    for (const auto& c : cases) {
        // routed_ is reused by both cases, so its image answers are set again before each case's
        // errors are scripted.
        routed_.answer_images(4);
        for (const auto& prompt : c.failing) {
            routed_.answer_error(prompt, 500, "Server exploded");
        }

        const CliResult result = generate(4, {"--jobs", "4"});

        EXPECT_EQ(result.code, c.code) << c.name << "\n" << result.err;
        const fs::path pack = pack_of(result);
        // Even when every request fails, the pack folder is created and its path is printed.
        ASSERT_TRUE(fs::is_directory(pack)) << c.name;
        EXPECT_EQ(test::png_count(pack), c.saved) << c.name;
        // metadata.json is written exactly when at least one image was saved.
        EXPECT_EQ(fs::exists(pack / "metadata.json"), c.saved > 0) << c.name;
        EXPECT_NE(
            result.err.find("[Failed] Prompt " + c.failing.front().substr(1) + " variation 1: "),
            std::string::npos)
            << c.name << "\n"
            << result.err;
    }
}

TEST_F(CliGenerate, RejectedKeyDuringAParallelRunStopsNewRequests) {
    // 24 prompts with six jobs, and a 401 for p5.
    routed_.answer_images(24);
    routed_.answer_error("p5", 401, "Invalid API key");
    ArrivalGate gate(6);
    Latch rejected;
    // Every request first calls gate.arrive(). Requests other than p5 then wait on rejected, which
    // opens only after p5's request returns, so the other requests in flight finish only once the
    // rejection is known.
    routed_.before_request = [&](const std::string& prompt) {
        gate.arrive();
        if (prompt != "p5") {
            rejected.wait();
        }
    };
    routed_.after_request = [&](const std::string& prompt) {
        if (prompt == "p5") {
            rejected.open();
        }
    };

    const CliResult result = generate(24, {"--jobs", "6", "--json"});

    // The five other requests may have saved images, but a rejected key still ends with this code.
    EXPECT_EQ(result.code, cli::EXIT_NOTHING_SAVED);
    EXPECT_NE(result.err.find("❌ Invalid API Key"), std::string::npos) << result.err;
    const Json json = loads_json(result.out);
    EXPECT_TRUE(json["key_rejected"].get<bool>());
    // A rejected key is not retried.
    EXPECT_EQ(routed_.requests_for("p5"), 1);
    // The five in flight finished and count; far from all 24 were asked for.
    const int saved = json["generated"].get<int>();
    EXPECT_GE(saved, 5);
    EXPECT_LT(routed_.request_count(), 24);
    // Every request except p5's saved an image, so the count saved equals the requests made minus
    // one.
    EXPECT_EQ(saved, routed_.request_count() - 1);
    const fs::path pack = json["pack_folder"].get<std::string>();
    EXPECT_EQ(test::png_count(pack), saved);
    EXPECT_EQ(test::metadata_of(pack)["generated_images"], saved);
}

TEST_F(CliGenerate, InterruptInTheMiddleKeepsWhatWasSaved) {
    routed_.answer_images(24);
    ArrivalGate gate(6);
    // stop() is called inside p1's request hook after that request has passed the gate. The six
    // requests already started still finish, and none of the other 18 is requested.
    routed_.before_request = [&](const std::string& prompt) {
        gate.arrive();
        if (prompt == "p1") {
            cancellation_.stop();  // what the first Ctrl+C does
        }
    };

    const CliResult result = generate(24, {"--jobs", "6"});

    EXPECT_EQ(result.code, cli::EXIT_INTERRUPTED);
    const fs::path pack = pack_of(result);
    ASSERT_TRUE(fs::exists(pack / "metadata.json")) << result.err;
    EXPECT_EQ(test::metadata_of(pack)["generated_images"], 6);
    const auto files = test::pack_contents(pack);
    for (int k = 1; k <= 6; ++k) {
        // The name is only correct for k from 1 to 9; here it gives image_001.png through
        // image_006.png.
        const std::string name = "image_00" + std::to_string(k) + ".png";
        ASSERT_EQ(files.count(name), 1u) << name;
        // Each slot must hold the image served for its own prompt, so images saved in parallel are
        // not swapped between slots.
        EXPECT_EQ(files.at(name), RoutedStandIn::image_for("p" + std::to_string(k))) << name;
    }
    EXPECT_EQ(test::png_count(pack), 6);
    EXPECT_NE(result.err.find("Interrupted: 18 images not requested."), std::string::npos)
        << result.err;
}

TEST_F(CliGenerate, KeyComesFromTheFileThenTheEnvironmentThenTheStore) {
    const fs::path key_file = home_ / "key.txt";
    // Leading spaces and the trailing newline must be trimmed; the header expects the bare key.
    test::write_bytes(key_file, "  sk-from-file\n");
    const struct {
        const char* name;
        bool file;
        bool environment;
        const char* expected;
    } cases[] = {
        {"file first", true, true, "sk-from-file"},
        {"environment next", false, true, "sk-from-env"},
        {"store last", false, false, STORED_KEY},
    };
    routed_.answer_images(1);
    for (const auto& c : cases) {
        // Cleared on every case, so only the cases that set ORVANTA_API_KEY have it.
        environment_.clear();
        if (c.environment) {
            environment_["ORVANTA_API_KEY"] = "sk-from-env";
        }
        std::vector<std::string> extra;
        if (c.file) {
            extra = {"--api-key-file", key_file.string()};
        }
        // The server's request list grows across cases, so this count lets each case check that it
        // made exactly one new request and read the header of that request.
        const std::size_t before = routed_.server.requests().size();

        const CliResult result = generate(1, extra);

        EXPECT_EQ(result.code, cli::EXIT_ALL_SAVED) << c.name << "\n" << result.err;
        const auto requests = routed_.server.requests();
        ASSERT_EQ(requests.size(), before + 1) << c.name;
        EXPECT_EQ(requests.back().header("Authorization"), std::string("Bearer ") + c.expected)
            << c.name;
    }
}

TEST_F(CliGenerate, NoKeyAnywhereRequestsNothing) {
    const struct {
        // The cases are an empty store, a store that cannot be reached, and a key file holding
        // only whitespace; none of them counts as a key.
        const char* name;
        bool store_available;
        std::optional<std::string> key_file_text;
    } cases[] = {
        {"empty store", true, std::nullopt},
        {"store unreachable", false, std::nullopt},
        {"empty key file", true, std::string(" \n")},
    };
    for (const auto& c : cases) {
        // Changes to store_ last for the rest of this test, so each case sets both fields itself.
        store_.key.reset();
        store_.available = c.store_available;
        std::vector<std::string> extra;
        if (c.key_file_text) {
            test::write_bytes(home_ / "empty-key.txt", *c.key_file_text);
            extra = {"--api-key-file", (home_ / "empty-key.txt").string()};
        }

        const CliResult result = generate(2, extra);

        EXPECT_EQ(result.code, cli::EXIT_NOTHING_SAVED) << c.name;
        EXPECT_TRUE(result.out.empty()) << c.name;
        EXPECT_FALSE(result.err.empty()) << c.name;
        EXPECT_EQ(routed_.request_count(), 0) << c.name;
        // A missing key is found before the output folder is touched.
        EXPECT_TRUE(fs::is_empty(outputs_.back()->path())) << c.name;
    }
}

// Every way the key reaches the program, a failure and a rejection included: it shows up in no
// output, no log line and no file.
TEST_F(CliGenerate, TheKeyIsNeverShownOrWritten) {
    const std::string file_key = "sk-secret-file-71c3e0";
    const std::string env_key = "sk-secret-env-5a2b91";
    test::write_bytes(home_ / "key.txt", file_key);
    routed_.answer_images(6);
    routed_.answer_error("p2", 500, "Server exploded");
    std::vector<CliResult> results;
    // Started before any run, so it captures log lines from all of them.
    test::LogCapture log;

    // The runs below use the stored key, then the key file, then the environment key, then the
    // environment key again with p1 rejected. They are followed by key status and a key set read
    // from standard input. p2 fails with a 500 in each generate run.
    results.push_back(generate(6, {"--jobs", "3", "--json"}));
    results.push_back(generate(6, {"--api-key-file", (home_ / "key.txt").string()}));
    environment_["ORVANTA_API_KEY"] = env_key;
    results.push_back(generate(6, {"--jobs", "2"}));
    routed_.answer_error("p1", 401, "Invalid API key");
    results.push_back(generate(6, {"--jobs", "1", "--json"}));
    results.push_back(test::run_cli_in_process({"key", "status"}, services_));
    results.push_back(test::run_cli_in_process({"key", "set"}, services_, "sk-secret-set-0d9f\n"));
    const std::string logged = log.text();

    const std::vector<std::string> secrets{STORED_KEY, file_key, env_key, "sk-secret-set-0d9f"};
    for (const auto& secret : secrets) {
        for (const auto& result : results) {
            EXPECT_EQ(result.out.find(secret), std::string::npos) << secret;
            EXPECT_EQ(result.err.find(secret), std::string::npos) << secret;
        }
        EXPECT_EQ(logged.find(secret), std::string::npos) << secret;
        for (const auto& output : outputs_) {
            // Every regular file under every output folder is read, so neither images, metadata
            // nor prompts may contain a key.
            for (const auto& entry : fs::recursive_directory_iterator(output->path())) {
                if (entry.is_regular_file()) {
                    EXPECT_EQ(test::read_bytes(entry.path()).find(secret), std::string::npos)
                        << secret << " in " << entry.path();
                }
            }
        }
    }
    // The runs did use the keys.
    EXPECT_EQ(results[0].code, cli::EXIT_SOME_FAILED);
    // The rejection reached the server and ended the run, which shows the key was sent.
    EXPECT_EQ(results[3].code, cli::EXIT_NOTHING_SAVED);
    // key set stored the typed key without the trailing newline.
    EXPECT_EQ(store_.key, "sk-secret-set-0d9f");
}

TEST_F(CliGenerate, UnsetChoicesComeFromTheSavedSettingsWhichStayUntouched) {
    const fs::path saved_output = home_ / "saved-output";
    fs::create_directories(home_ / ".orvanta");
    // The settings give an output folder, project, provider and model, plus a member the program
    // does not know.
    const std::string settings = dumps_json(Json{{"output_folder", saved_output.string()},
                                                 {"project_name", "Saved Project"},
                                                 {"ai_provider", "OpenRouter"},
                                                 {"ai_model", "Recraft V3"},
                                                 {"unknown_member", 7}},
                                            2);
    test::write_bytes(home_ / ".orvanta" / "settings.json", settings);
    routed_.answer_images(1);
    test::write_bytes(home_ / "one.txt", "p1\n");

    // /dev/null is an empty key file. The run must stop there with no request and must leave the
    // settings alone.
    const CliResult result = test::run_cli_in_process(
        {"generate", (home_ / "one.txt").string(), "--api-key-file", "/dev/null"}, services_);
    EXPECT_EQ(result.code, cli::EXIT_NOTHING_SAVED);  // an empty key file is no key

    // Only --aspect is given, so the output folder, project and model all come from the saved
    // settings, and the key comes from store_.
    const CliResult saved = test::run_cli_in_process(
        {"generate", (home_ / "one.txt").string(), "--aspect", "9:16"}, services_);

    EXPECT_EQ(saved.code, cli::EXIT_ALL_SAVED) << saved.err;
    const fs::path pack = pack_of(saved);
    EXPECT_EQ(pack.parent_path(), saved_output / "Saved Project");
    const auto requests = routed_.server.requests();
    // One request in total, which shows the first run sent none.
    ASSERT_EQ(requests.size(), 1u);
    // The saved model's display name is sent as its model id.
    EXPECT_EQ(requests[0].json()["model"], "recraft-ai/recraft-v3");
    EXPECT_EQ(test::metadata_of(pack)["image_size"], "9:16");
    // The settings file must be byte-identical after both runs, including the unknown member.
    EXPECT_EQ(test::read_bytes(home_ / ".orvanta" / "settings.json"), settings);
}

TEST_F(CliGenerate, PromptsFromStandardInput) {
    routed_.answer_images(2);
    // run_cli_in_process is called directly here, so the output folder is added by hand.
    outputs_.push_back(std::make_unique<test::TempFolder>());

    const CliResult result = test::run_cli_in_process(
        {"generate", "-", "--model", test::ROUTED_MODEL, "--out", outputs_.back()->path().string()},
        services_, "p1\r\n\r\n  p2  \r\n");

    EXPECT_EQ(result.code, cli::EXIT_ALL_SAVED) << result.err;
    // The input's CRLF endings become \n, spaces around each prompt are trimmed and the blank line
    // is kept, with no trailing newline.
    EXPECT_EQ(test::read_bytes(pack_of(result) / "prompts.txt"), "p1\n\np2");
}

TEST_F(CliGenerate, StandardInputIsBoundedLikeAPacksPrompts) {
    outputs_.push_back(std::make_unique<test::TempFolder>());
    // One byte over the limit is enough to be refused.
    std::string endless(MAX_PACK_PROMPTS_BYTES + 1, 'a');
    const CliResult result = test::run_cli_in_process(
        {"generate", "-", "--model", test::ROUTED_MODEL, "--out", outputs_.back()->path().string()},
        services_, endless);
    // The input is refused before any request is made.
    EXPECT_EQ(result.code, cli::EXIT_NO_INPUT) << result.err;
    EXPECT_NE(result.err.find("more than 64 MiB"), std::string::npos) << result.err;
    EXPECT_TRUE(routed_.server.requests().empty());
}

TEST_F(CliGenerate, ARecordThatCannotBeWrittenStillReportsTheSavedImages) {
    // By the time the batch writes metadata.json, a folder has taken its name (a full disk or a
    // read-only share fail the same write).
    routed_.answer_images(2);
    const fs::path output = home_ / "out";
    fs::create_directories(output);
    // Just before p2's request, a directory is created at metadata.json inside each pack, with a
    // child inside it, so the record cannot be written as a file when the batch ends.
    routed_.before_request = [&](const std::string& prompt) {
        if (prompt == "p2") {
            // Walks <out>/<project>/<pack>, the layout the other tests check.
            for (const auto& project : fs::directory_iterator(output)) {
                for (const auto& pack : fs::directory_iterator(project.path())) {
                    fs::create_directories(pack.path() / "metadata.json" / "in the way");
                }
            }
        }
    };
    const CliResult result =
        test::run_cli_in_process({"generate", write_prompts(2).string(), "--model",
                                  test::ROUTED_MODEL, "--out", output.string(), "--json"},
                                 services_);
    // The hook captures output by reference. Clearing it stops the lambda from being called again
    // after this test's locals are gone.
    routed_.before_request = nullptr;

    // Both images were saved, but the failed record makes the run end as partly failed rather than
    // fully saved.
    EXPECT_EQ(result.code, cli::EXIT_SOME_FAILED) << result.err;
    const Json json = loads_json(result.out);
    ASSERT_TRUE(json["pack_folder"].is_string()) << result.out;
    EXPECT_EQ(json["generated"], 2);
    EXPECT_NE(json["error"].get<std::string>().find("metadata.json"), std::string::npos);
    EXPECT_NE(result.err.find("Could not write metadata.json"), std::string::npos) << result.err;
    EXPECT_TRUE(fs::exists(fs::path(json["pack_folder"].get<std::string>()) / "image_002.png"));
}

TEST_F(CliGenerate, KeyCommandsUseTheCredentialStore) {
    // The steps below run in order on the same store_, starting with no key.
    store_.key.reset();
    const struct {
        std::vector<std::string> args;
        std::string input;
        int code;
        std::optional<std::string> stored_after;
        std::string out;
    } steps[] = {
        {{"key", "status"}, "", cli::EXIT_NOTHING_SAVED, std::nullopt, "No API key is stored.\n"},
        {{"key", "set"}, "   \n", cli::EXIT_USAGE, std::nullopt, ""},
        {{"key", "set"}, "  sk-typed-1234  \n", cli::EXIT_ALL_SAVED, "sk-typed-1234", ""},
        {{"key", "status"}, "", cli::EXIT_ALL_SAVED, "sk-typed-1234", "An API key is stored.\n"},
        {{"key", "clear"}, "", cli::EXIT_ALL_SAVED, std::nullopt, ""},
        {{"key", "status"}, "", cli::EXIT_NOTHING_SAVED, std::nullopt, "No API key is stored.\n"},
    };
    for (const auto& step : steps) {
        const CliResult result = test::run_cli_in_process(step.args, services_, step.input);
        // args[1] names the subcommand in any failure message.
        EXPECT_EQ(result.code, step.code) << step.args[1] << " " << result.err;
        EXPECT_EQ(store_.key, step.stored_after) << step.args[1];
        EXPECT_EQ(result.out, step.out) << step.args[1];
    }
    // With the store unreachable, key set must fail and say so.
    store_.available = false;
    const CliResult unreachable = test::run_cli_in_process({"key", "set"}, services_, "sk-x\n");
    EXPECT_EQ(unreachable.code, cli::EXIT_NOTHING_SAVED);
    EXPECT_NE(unreachable.err.find("Credential store unavailable"), std::string::npos);
}

}  // namespace
}  // namespace orvanta
