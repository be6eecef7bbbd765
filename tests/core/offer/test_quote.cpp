// The price before the click: each of the four sources in its turn, "price unknown" without
// one, and the price memory that learns from the costs the services reported, bounded and
// rebuilt when damaged.

#include <gtest/gtest.h>

#include <string>

#include "core/catalogue/ai_providers.h"
#include "core/offer/price_memory.h"
#include "core/offer/quote.h"
#include "support/installed_live_models.h"
#include "support/installed_user_models.h"
#include "support/temp_folder.h"

namespace orvanta {
namespace {

// Sets up all four sources. models.json has prices of 0.05 and 0.02 per image. The service list
// prices acme/listed at 0.09 and acme/only-listed at 0.03, and gives no price for acme/per-token.
// The price memory holds 0.48 for 4 images of acme/per-token (0.12 each), 9.0 for acme/listed,
// which must be ignored, and 0.5 for 2 images of an OpenAI model (0.25 each).
TEST(Quote, EachSourceInItsTurnAndUnknownWithoutOne) {
    test::TempFolder settings;
    test::InstalledUserModels user(
        UserModels{{"OpenRouter",
                    {UserModel{"Priced", "acme/priced", std::nullopt, 0.05},
                     UserModel{"Listed too", "acme/listed", std::nullopt, 0.02}}}});
    test::InstalledLiveModels live;
    // Models are found by their display name, so "Acme: Only Listed" matches the second entry.
    live.install("OpenRouter", {{"acme/listed", "", std::nullopt, 0.09},
                                {"acme/only-listed", "Acme: Only Listed", std::nullopt, 0.03},
                                {"acme/per-token", "Acme: Per Token", std::nullopt, std::nullopt}});
    remember_run_cost(settings.path(), "OpenRouter", "acme/per-token", 4, 0.48);
    remember_run_cost(settings.path(), "OpenRouter", "acme/listed", 1, 9.0);
    remember_run_cost(settings.path(), "OpenAI", "gpt-image-2.6-sunburst", 2, 0.5);

    const struct {
        const char* service;
        const char* model;
        const char* aspect;
        const char* text;
        const char* source;
    } cases[] = {
        {"OpenRouter", "Priced", "1:1", "10 images · $0.5000 (models.json)", "models_file"},
        // The user's price comes before the list's and the memory's.
        {"OpenRouter", "Listed too", "1:1", "10 images · $0.2000 (models.json)", "models_file"},
        {"OpenRouter", "Acme: Only Listed", "1:1", "10 images · $0.3000 (the service's price list)",
         "service_list"},
        {"OpenRouter", "Acme: Per Token", "1:1", "10 images · ≈ $1.2000 (your recent runs)",
         "recent_runs"},
        // Recent runs before the estimate.
        {"OpenAI", "GPT Image 2.6 Sunburst", "1:1", "10 images · ≈ $2.5000 (your recent runs)",
         "recent_runs"},
        // 1056 image tokens at $30 / M, plus the prompt's 26 tokens at $5 / M.
        {"OpenAI", "GPT Image 2.6 Flare", "1:1", "10 images · ≈ $0.3181 (token prices)",
         "token_estimate"},
        {"OpenAI", "GPT Image 2.6 Flare", "16:9", "10 images · ≈ $0.4717 (token prices)",
         "token_estimate"},
        // No published token prices for the older models.
        {"OpenAI", "GPT Image 2", "1:1", "10 images · price unknown", nullptr},
        {"OpenRouter", "FLUX Dev", "1:1", "10 images · price unknown", nullptr},
        {"OpenRouter", "No such model", "1:1", "10 images · price unknown", nullptr},
    };
    // For each case, both the text and the source id are checked. When no source is found, the
    // total must also be empty, not zero.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model);
        const Quote quote =
            make_quote(QuoteRequest{c.service, c.model, c.aspect, 10, 100}, settings.path());
        EXPECT_EQ(quote_text(quote), c.text);
        if (c.source) {
            ASSERT_TRUE(quote.source.has_value());
            EXPECT_STREQ(quote_source_id(*quote.source), c.source);
        } else {
            EXPECT_EQ(quote.source, std::nullopt);
            EXPECT_EQ(quote.total_usd(), std::nullopt);
        }
    }
    // With an empty settings path, the models.json price still applies, and a count of one gives
    // the singular "image".
    EXPECT_EQ(quote_text(make_quote(QuoteRequest{"OpenRouter", "Priced", "1:1", 1, 0}, {})),
              "1 image · $0.0500 (models.json)");
}

// 0.10 + 0.20 = 0.30 over 2 + 3 = 5 images gives 0.06. That is the total cost over total images,
// not the mean of the per-run prices, which would be about 0.0583.
TEST(PriceMemory, AveragesTheRecentRunsPerSavedImage) {
    test::TempFolder settings;
    EXPECT_EQ(remembered_price_per_image(settings.path(), "OpenRouter", "a/b"), std::nullopt);

    remember_run_cost(settings.path(), "OpenRouter", "a/b", 2, 0.10);
    remember_run_cost(settings.path(), "OpenRouter", "a/b", 3, 0.20);
    // Nothing saved, or no amount: nothing learnt.
    remember_run_cost(settings.path(), "OpenRouter", "a/b", 0, 5.0);
    remember_run_cost(settings.path(), "OpenRouter", "a/b", 1, -1.0);

    EXPECT_DOUBLE_EQ(*remembered_price_per_image(settings.path(), "OpenRouter", "a/b"), 0.06);
    // Per service: the same identifier elsewhere is another model.
    EXPECT_EQ(remembered_price_per_image(settings.path(), "OpenAI", "a/b"), std::nullopt);
}

TEST(PriceMemory, KeepsOnlyTheNewestRunsAndModels) {
    test::TempFolder settings;
    // Five runs more than are kept. The five oldest cost 100 each, so an average of exactly 1.0
    // shows that all five were dropped.
    for (std::size_t run = 0; run < REMEMBERED_RUNS + 5; ++run) {
        // The oldest runs cost far more; once they are gone the average shows it.
        remember_run_cost(settings.path(), "OpenRouter", "a/b", 1, run < 5 ? 100.0 : 1.0);
    }
    EXPECT_DOUBLE_EQ(*remembered_price_per_image(settings.path(), "OpenRouter", "a/b"), 1.0);

    // One model more than are kept pushes out the oldest, OpenRouter a/b, while m1 stays. Whatever
    // happens, the file stays within MAX_PRICE_MEMORY_BYTES.
    for (std::size_t model = 0; model < REMEMBERED_MODELS + 1; ++model) {
        remember_run_cost(settings.path(), "OpenAI", "m" + std::to_string(model), 1, 0.1);
    }
    EXPECT_EQ(remembered_price_per_image(settings.path(), "OpenRouter", "a/b"), std::nullopt);
    EXPECT_TRUE(remembered_price_per_image(settings.path(), "OpenAI", "m1").has_value());
    EXPECT_LE(std::filesystem::file_size(price_memory_path(settings.path())),
              MAX_PRICE_MEMORY_BYTES);
}

TEST(PriceMemory, ADamagedFileIsStartedAnew) {
    // The four damaged files: truncated JSON, an array at the top level, a run whose image count
    // is text, and a file one byte over the size bound.
    for (const std::string& damaged :
         {std::string("{\"models\": "), std::string("[1, 2]"),
          std::string(R"({"models": {"OpenRouter a/b": {"runs": [{"images": "x"}]}}})"),
          std::string(MAX_PRICE_MEMORY_BYTES + 1, ' ')}) {
        test::TempFolder settings;
        test::write_bytes(price_memory_path(settings.path()), damaged);

        // Reading a damaged file gives nothing. The next write starts afresh, so 0.5 over 2 images
        // is exactly 0.25, with nothing left over from the old content.
        EXPECT_EQ(remembered_price_per_image(settings.path(), "OpenRouter", "a/b"), std::nullopt);
        remember_run_cost(settings.path(), "OpenRouter", "a/b", 2, 0.5);
        EXPECT_DOUBLE_EQ(*remembered_price_per_image(settings.path(), "OpenRouter", "a/b"), 0.25);
    }
}

}  // namespace
}  // namespace orvanta
