// What orvanta-cli reports when a batch ends early for a reason of the service's or the
// system's: the reason on standard error, and with --json always the one object.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "cli/exit_codes.h"
#include "cli_run.h"
#include "core/providers/adapters/shared.h"
#include "core/providers/exceptions.h"
#include "core/providers/reported_cost.h"
#include "core/settings/memory_credential_store.h"
#include "pack_files.h"
#include "support/temp_folder.h"
#include "support/test_data.h"

namespace orvanta {
namespace {

namespace fs = std::filesystem;

// The messages the adapter throws. Each case expects the same text back on standard error and in
// the JSON "error" field.
const std::string ACCESS_DENIED =
    "❌ Access denied: Your organization must be verified to use the model `gpt-image-1`.";

const std::string MODEL_GONE =
    "❌ Model not available: gpt-image-1 — The model `gpt-image-1` does not exist or you do not "
    "have access to it.";

class CliBatchEndings : public testing::Test {
  protected:
    // The adapter throws through failure_ when asked for failing_prompt_. Otherwise it reports
    // cost_ if positive and writes a small PNG. The key comes from the stored credential, since
    // the environment lookup always finds nothing.
    CliBatchEndings() {
        registry_["OpenRouter"] = ProviderAdapter{
            true, [this](const std::string& prompt, const fs::path& path, const std::string&,
                         const std::string&, const std::string&, const std::string&) {
                if (prompt == failing_prompt_) {
                    failure_();
                }
                if (cost_ > 0) {
                    report_cost(cost_);
                }
                write_image_bytes(path, test::fake_png(120));
            }};
        services_.home_dir = home_.path();
        services_.credentials = [this]() -> CredentialStore& { return store_; };
        services_.environment = [](const std::string&) { return std::optional<std::string>(); };
        services_.providers = &registry_;
        services_.pause = [](int) {};
        // Three prompts, so "total" is 3 in every JSON object.
        test::write_bytes(home_ / "prompts.txt", "p1\n\np2\n\np3\n");
    }

    // Recreates the output folder on each call, since every case removes it first.
    test::CliResult generate() {
        fs::create_directories(home_ / "out");
        return test::run_cli_in_process({"generate", (home_ / "prompts.txt").string(), "--out",
                                         (home_ / "out").string(), "--json"},
                                        services_);
    }

    test::TempFolder home_;
    MemoryCredentialStore store_{std::string("sk-stored")};
    ProviderRegistry registry_;
    cli::CliServices services_;
    std::string failing_prompt_;
    std::function<void()> failure_;
    double cost_ = 0;
};

TEST_F(CliBatchEndings, TheReasonIsReportedAndTheJsonObjectAlwaysPrinted) {
    const struct {
        const char* name;
        std::string failing_prompt;
        std::function<void()> failure;
        std::string reason;
        int saved;
        // Every case ends with this code except the two where the model is unavailable.
        int code = cli::EXIT_NOTHING_SAVED;
    } cases[] = {
        {"access denied", "p2", [] { throw InvalidApiKeyError(ACCESS_DENIED); }, ACCESS_DENIED, 1},
        {"unexpected failure after a saved image", "p2",
         [] { throw std::runtime_error("the disk went away"); }, "the disk went away", 1},
        {"unexpected failure before any image", "p1",
         [] { throw std::runtime_error("the disk went away"); }, "the disk went away", 0},
        // A model the service does not serve ends the run with its own code.
        {"model not available after a saved image", "p2",
         [] { throw ModelUnavailableError(MODEL_GONE); }, MODEL_GONE, 1,
         cli::EXIT_MODEL_UNAVAILABLE},
        {"model not available at once", "p1", [] { throw ModelUnavailableError(MODEL_GONE); },
         MODEL_GONE, 0, cli::EXIT_MODEL_UNAVAILABLE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing the output folder keeps one case's pack from being counted in the next.
        fs::remove_all(home_ / "out");
        failing_prompt_ = c.failing_prompt;
        failure_ = c.failure;

        const test::CliResult result = generate();

        EXPECT_EQ(result.code, c.code);
        // The reason must appear as the end of a line on standard error, followed by a newline.
        EXPECT_NE(result.err.find(c.reason + "\n"), std::string::npos) << result.err;
        ASSERT_FALSE(result.out.empty()) << "no JSON object";
        const Json json = loads_json(result.out);
        EXPECT_EQ(json["error"], c.reason);
        EXPECT_EQ(json["generated"], c.saved);
        EXPECT_EQ(json["total"], 3);
        // With no image saved, the JSON reports pack_folder as null. Otherwise the pack must hold
        // exactly the saved images, and its metadata must say so.
        if (c.saved == 0) {
            EXPECT_TRUE(json["pack_folder"].is_null());
        } else {
            const fs::path pack = json["pack_folder"].get<std::string>();
            EXPECT_EQ(test::png_count(pack), c.saved);
            EXPECT_EQ(test::metadata_of(pack)["generated_images"], c.saved);
        }
    }
}

TEST_F(CliBatchEndings, AWholeBatchHasNoErrorAndACostOnlyWhenOneWasReported) {
    test::CliResult result = generate();
    EXPECT_EQ(result.code, cli::EXIT_ALL_SAVED);
    Json json = loads_json(result.out);
    // With no cost reported, neither the JSON nor standard error mentions a cost.
    EXPECT_TRUE(json["error"].is_null());
    EXPECT_FALSE(json.contains("cost_usd"));
    EXPECT_EQ(result.err.find("cost"), std::string::npos) << result.err;

    cost_ = 0.04;
    result = generate();
    json = loads_json(result.out);
    ASSERT_TRUE(json.contains("cost_usd"));
    // Three images reporting 0.04 each add up to 0.12, which standard error shows with four
    // decimals.
    EXPECT_NEAR(json["cost_usd"].get<double>(), 0.12, 1e-12);
    EXPECT_NE(result.err.find("Generated 3/3 images, reported cost $0.1200.\n"), std::string::npos)
        << result.err;
}

}  // namespace
}  // namespace orvanta
