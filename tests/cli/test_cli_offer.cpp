// What orvanta-cli says about the services before it spends anything: `models --refresh` asks
// both services for their lists and marks what they no longer offer, `generate --dry-run`
// prints the plan without a request or a folder, and `--max-cost` refuses a quote above the
// limit and stops new requests once the reported costs reach it.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cli/exit_codes.h"
#include "cli_run.h"
#include "core/offer/price_memory.h"
#include "core/pack/pack_metadata.h"
#include "core/providers/service_lists.h"
#include "core/settings/kept_model_lists.h"
#include "core/settings/memory_credential_store.h"
#include "core/text/json_text.h"
#include "routed_stand_in.h"
#include "support/installed_live_models.h"
#include "support/installed_user_models.h"
#include "support/stand_in_server.h"
#include "support/temp_folder.h"

namespace orvanta {
namespace {

namespace fs = std::filesystem;
using test::CliResult;
using test::RoutedStandIn;
using test::ScriptedAnswer;

// Builds one entry of an OpenRouter model list. It accepts text and image input, produces images,
// and takes its price from the "request" string: "0.03" becomes 0.03 per image in the rows.
Json openrouter_entry(const std::string& id, const std::string& name, const char* request_price) {
    return Json{{"id", id},
                {"name", name},
                {"architecture",
                 {{"input_modalities", {"text", "image"}}, {"output_modalities", {"image"}}}},
                {"pricing", {{"prompt", "0"}, {"request", request_price}}}};
}

// The fixture adds a second server, lists_, which answers every model-list and key request. Image
// requests still go through routed_.
class CliOffer : public testing::Test {
  protected:
    // Set up as in the models tests, plus a connection for list lookups.
    CliOffer() {
        services_.home_dir = home_.path();
        services_.credentials = [this]() -> CredentialStore& { return store_; };
        services_.environment = [](const std::string&) -> std::optional<std::string> {
            return std::nullopt;
        };
        services_.providers = &routed_.registry;
        services_.pause = [](int) {};
        // Whatever the service name, the connection goes to lists_. Which path a request reaches
        // tells the services apart.
        services_.service_connection = [this](const std::string&) { return lists_.connection(); };
    }

    // OpenRouter lists the FLUX Dev identifier at 0.03, the SDXL identifier under another name,
    // and one model that is in no catalogue. OpenAI lists gpt-image-2 and gpt-5. Only gpt-image-2
    // counts as an image model, so "1 image models listed".
    void answer_lists() {
        lists_.set_default(
            std::string(OPENROUTER_MODELS_PATH),
            ScriptedAnswer::json(
                {{"data",
                  {openrouter_entry("black-forest-labs/flux.2-pro", "FLUX.2 Pro", "0.03"),
                   openrouter_entry("google/gemini-2.5-flash-image", "Old Gemini", "0"),
                   openrouter_entry("acme/painter-9", "Acme: Painter 9", "0.02")}}}));
        // The OpenAI list has no pricing, so its rows get no price from it.
        lists_.set_default(
            std::string(OPENAI_MODELS_PATH),
            ScriptedAnswer::json(
                {{"object", "list"}, {"data", {{{"id", "gpt-image-2"}}, {{"id", "gpt-5"}}}}}));
    }

    // Overwrites the same prompts.txt on every call and returns its path.
    fs::path write_prompts(int count) {
        const fs::path file = home_ / "prompts.txt";
        test::write_bytes(file, RoutedStandIn::prompt_file_text(count));
        return file;
    }

    // Runs the command line in process with the shared services.
    CliResult run(const std::vector<std::string>& args) {
        return test::run_cli_in_process(args, services_);
    }

    test::TempFolder home_;
    test::TempFolder output_;
    // The key's "sk-proj-" shape matches OpenAI, which decides which list request carries it.
    MemoryCredentialStore store_{std::string("sk-proj-openai-shaped-key")};
    RoutedStandIn routed_;
    test::StandInServer lists_;
    cli::CliServices services_;
    // Commands install the user and live model lists. These two members put the built-in state
    // back after each test.
    test::InstalledUserModels restore_user_;
    test::InstalledLiveModels restore_live_;
};

// One refresh asks both services, keeps both lists under the settings folder, and feeds
// availability, image input and price into the rows.
TEST_F(CliOffer, RefreshFetchesBothListsKeepsThemAndMarksWhatIsNotOffered) {
    answer_lists();

    const CliResult result = run({"models", "--refresh", "--json"});

    EXPECT_EQ(result.code, cli::EXIT_ALL_SAVED);
    // Each service reports how many image models it listed, on standard error, so standard output
    // stays pure JSON.
    EXPECT_EQ(result.err, "OpenRouter: 3 image models listed.\nOpenAI: 1 image models listed.\n");
    // An OpenAI-shaped key goes to OpenAI only.
    EXPECT_FALSE(
        lists_.requests_to(std::string(OPENROUTER_MODELS_PATH)).at(0).has_header("Authorization"));
    EXPECT_EQ(lists_.requests_to(std::string(OPENAI_MODELS_PATH)).at(0).header("Authorization"),
              "Bearer sk-proj-openai-shaped-key");
    // Each service's list is kept in its own file, which later commands read.
    EXPECT_TRUE(fs::exists(kept_list_path(home_ / ".orvanta", "OpenRouter")));
    EXPECT_TRUE(fs::exists(kept_list_path(home_ / ".orvanta", "OpenAI")));

    // Rows are keyed by "service/name" so the checks below can pick them out one by one.
    std::map<std::string, Json> rows;
    for (const Json& row : loads_json(result.out)) {
        rows[row["service"].get<std::string>() + "/" + row["name"].get<std::string>()] = row;
    }
    // FLUX Dev's identifier is on the list: it is available, takes images because the input
    // modalities include image, and costs 0.03, read from the "request" price.
    EXPECT_EQ(rows["OpenRouter/FLUX Dev"]["available"], true);
    EXPECT_EQ(rows["OpenRouter/FLUX Dev"]["takes_images"], true);
    EXPECT_EQ(rows["OpenRouter/FLUX Dev"]["price_per_image_usd"], 0.03);
    // FLUX Schnell's identifier is absent: it is not available, and nothing is known of its input,
    // so takes_images stays null.
    EXPECT_EQ(rows["OpenRouter/FLUX Schnell"]["available"], false);
    EXPECT_EQ(rows["OpenRouter/FLUX Schnell"]["takes_images"], nullptr);
    // A listed model that is in no catalogue gets a row with source "live", its listed identifier
    // and the images endpoint.
    EXPECT_EQ(rows["OpenRouter/Acme: Painter 9"]["source"], "live");
    EXPECT_EQ(rows["OpenRouter/Acme: Painter 9"]["id"], "acme/painter-9");
    EXPECT_EQ(rows["OpenRouter/Acme: Painter 9"]["endpoint"], "images");
    // OpenAI rows are matched by identifier alone. gpt-image-2 is listed, the 2.6 Flare identifier
    // is not.
    EXPECT_EQ(rows["OpenAI/GPT Image 2"]["available"], true);
    EXPECT_EQ(rows["OpenAI/GPT Image 2.6 Flare"]["available"], false);

    // A later command reads the kept lists without asking again.
    const CliResult listed = run({"models"});
    // The text listing marks a missing model "(not offered)" and a list-only model "(live)".
    EXPECT_NE(listed.out.find("    FLUX Schnell  black-forest-labs/flux.2-flex  (not offered)\n"),
              std::string::npos)
        << listed.out;
    EXPECT_NE(listed.out.find("    Acme: Painter 9  acme/painter-9  (live)\n"), std::string::npos);
    // Both requests come from the refresh, so the later listing asked for nothing.
    EXPECT_EQ(lists_.requests().size(), 2u);
}

// No list answers are set, so the OpenRouter list request fails with HTTP 404. The refresh still
// ends with success and explains the failure.
TEST_F(CliOffer, RefreshThatFailsKeepsTheListsAndSaysWhy) {
    const CliResult result = run({"models", "--refresh"});

    EXPECT_EQ(result.code, cli::EXIT_ALL_SAVED);
    EXPECT_NE(
        result.err.find("OpenRouter: The OpenRouter model list could not be fetched: HTTP 404."),
        std::string::npos)
        << result.err;
    // Without a list, no row is marked as not offered.
    EXPECT_EQ(result.out.find("(not offered)"), std::string::npos);
    // A failed fetch leaves no kept file behind.
    EXPECT_FALSE(fs::exists(kept_list_path(home_ / ".orvanta", "OpenRouter")));

    // Without a key that fits OpenAI, its list is not asked for.
    store_.key.reset();
    // The lists now answer, so the only thing that can stop the OpenAI request is the missing key.
    answer_lists();
    const std::size_t asked = lists_.requests_to(std::string(OPENAI_MODELS_PATH)).size();
    const CliResult without_key = run({"models", "--refresh"});
    EXPECT_NE(without_key.err.find("OpenAI: no OpenAI API key"), std::string::npos);
    // The OpenAI count is unchanged, so without a key no OpenAI request was made.
    EXPECT_EQ(lists_.requests_to(std::string(OPENAI_MODELS_PATH)).size(), asked);
}

// A dry run quotes from the kept price list and looks up the remaining credit, but makes no image
// request and creates no folder.
TEST_F(CliOffer, DryRunPrintsThePlanWithoutARequestOrAFolder) {
    answer_lists();
    // The refresh first keeps the OpenRouter list, which holds FLUX Dev's price of 0.03.
    ASSERT_EQ(run({"models", "--refresh"}).code, cli::EXIT_ALL_SAVED);
    // An OpenRouter-shaped key lets the credit lookup go to the key path.
    store_.key = "sk-or-v1-key-with-credit";
    lists_.set_default(
        std::string(OPENROUTER_KEY_PATH),
        ScriptedAnswer::json({{"data", {{"limit", 20}, {"limit_remaining", 12.5}}}}));
    const fs::path prompts = write_prompts(3);

    // Three prompts times two variations gives 6 images, and 6 × $0.03 gives the $0.1800 quote.
    const CliResult text = run({"generate", prompts.string(), "--model", "FLUX Dev", "--variations",
                                "2", "--out", output_.path().string(), "--dry-run"});
    const CliResult json = run({"generate", prompts.string(), "--model", "FLUX Dev", "--variations",
                                "2", "--out", output_.path().string(), "--dry-run", "--json"});

    EXPECT_EQ(text.code, cli::EXIT_ALL_SAVED) << text.err;
    // Money is printed with four decimals: 12.5 becomes $12.5000.
    EXPECT_EQ(text.out,
              "Plan (nothing is requested):\n"
              "  Images: 6 (3 prompts × 2 variations)\n"
              "  Service: OpenRouter\n"
              "  Model: FLUX Dev (black-forest-labs/flux.2-pro)\n"
              "  Endpoint: chat\n"
              "  Quote: $0.1800 (the service's price list)\n"
              "  Remaining credit: $12.5000\n");
    EXPECT_EQ(json.code, cli::EXIT_ALL_SAVED);
    // The JSON plan holds the same numbers as plain values, and quote_source "service_list" names
    // where the price came from.
    EXPECT_EQ(loads_json(json.out), (Json{{"images", 6},
                                          {"service", "OpenRouter"},
                                          {"model", "FLUX Dev"},
                                          {"model_id", "black-forest-labs/flux.2-pro"},
                                          {"endpoint", "chat"},
                                          {"quote_usd", 0.18},
                                          {"quote_source", "service_list"},
                                          {"limit_remaining_usd", 12.5}}));
    // No image request was made and the output folder is still empty.
    EXPECT_EQ(routed_.request_count(), 0);
    EXPECT_TRUE(fs::is_empty(output_.path()));
    // The credit lookup carried the current key as a Bearer token.
    EXPECT_EQ(lists_.requests_to(std::string(OPENROUTER_KEY_PATH)).at(0).header("Authorization"),
              "Bearer sk-or-v1-key-with-credit");
}

// With no key, no kept list and no price in models.json, the plan still succeeds and leaves the
// quote, its source and the credit as null.
TEST_F(CliOffer, DryRunWithoutAKeyOrAPriceSaysSo) {
    store_.key.reset();
    const CliResult result = run({"generate", write_prompts(1).string(), "--service", "OpenAI",
                                  "--model", "GPT Image 2", "--dry-run", "--json"});

    EXPECT_EQ(result.code, cli::EXIT_ALL_SAVED) << result.err;
    const Json plan = loads_json(result.out);
    EXPECT_EQ(plan["quote_usd"], nullptr);
    EXPECT_EQ(plan["quote_source"], nullptr);
    EXPECT_EQ(plan["limit_remaining_usd"], nullptr);
    // Without a key, not even the list server was asked.
    EXPECT_TRUE(lists_.requests().empty());
}

TEST_F(CliOffer, MaxCostRefusesAKnownQuoteAboveItBeforeAnyRequest) {
    fs::create_directories(home_ / ".orvanta");
    // The user entry reuses SDXL's name and identifier and adds a per-image price.
    test::write_bytes(home_ / ".orvanta" / "models.json",
                      R"({"OpenRouter": [{"name": "SDXL", "id": "google/gemini-2.5-flash-image",
                          "price_per_image_usd": 0.05}]})");
    routed_.answer_images(4);

    const CliResult refused = run({"generate", write_prompts(4).string(), "--model", "SDXL",
                                   "--out", output_.path().string(), "--max-cost", "0.19"});

    // The refusal is a usage error, and it happens before any request.
    EXPECT_EQ(refused.code, cli::EXIT_USAGE);
    // The message names the image count, the quote and its source, and the limit, with four
    // decimals each.
    EXPECT_EQ(refused.err,
              "The quote for 4 images, $0.2000 (models.json), is above the cost limit of $0.1900. "
              "Nothing was requested.\n");
    // No request was sent, and no pack folder was created.
    EXPECT_EQ(routed_.request_count(), 0);
    EXPECT_TRUE(fs::is_empty(output_.path()));

    const CliResult allowed = run({"generate", write_prompts(4).string(), "--model", "SDXL",
                                   "--out", output_.path().string(), "--max-cost", "0.20"});
    // A quote equal to the limit is not above it.
    EXPECT_EQ(allowed.code, cli::EXIT_ALL_SAVED) << allowed.err;
    // A negative limit is refused as a usage error.
    EXPECT_EQ(run({"generate", "x", "--max-cost", "-1"}).code, cli::EXIT_USAGE);
}

// Each image reports a cost of 0.04 against a limit of 0.1. The running total goes 0.04, then
// 0.08, then 0.12; the third report passes the limit, and no further request is sent.
TEST_F(CliOffer, ReachingTheLimitStopsNewRequestsAndKeepsTheRecord) {
    routed_.answer_images(10, 0.04);

    const CliResult result =
        run({"generate", write_prompts(10).string(), "--model", test::ROUTED_MODEL, "--out",
             output_.path().string(), "--max-cost", "0.1", "--json"});

    // Three images were saved and the rest were never asked for, so the run ends as partly failed.
    EXPECT_EQ(result.code, cli::EXIT_SOME_FAILED) << result.err;
    const Json summary = loads_json(result.out);
    EXPECT_EQ(summary["generated"], 3);
    // The JSON summary and standard error both give the reason, with the total that was reached.
    EXPECT_EQ(summary["error"], "Cost limit reached: $0.1200 of $0.1000");
    EXPECT_NE(result.err.find("Cost limit reached: $0.1200 of $0.1000"), std::string::npos);
    EXPECT_EQ(routed_.request_count(), 3);
    // The pack's record agrees with the summary: 3 generated images.
    const fs::path pack = summary["pack_folder"].get<std::string>();
    EXPECT_EQ(loads_json(test::read_bytes(pack / "metadata.json"))["generated_images"], 3);
    // The run taught the price memory what an image of this model costs.
    EXPECT_DOUBLE_EQ(*remembered_price_per_image(home_ / ".orvanta", "OpenRouter",
                                                 "google/gemini-2.5-flash-image"),
                     0.04);
}

}  // namespace
}  // namespace orvanta
