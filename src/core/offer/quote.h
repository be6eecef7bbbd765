#pragma once

// The price of a batch before it is made: images × a price per image, the price taken from
// the first source that has one: the user's models.json, a per-image price the service's own
// list states plainly, this machine's recent runs of the model, or, for OpenAI, an estimate
// from the published per-token prices.

#include <filesystem>
#include <optional>
#include <string>

namespace orvanta {

enum class QuoteSource { models_file, service_list, recent_runs, token_estimate };

struct Quote {
    int images = 0;
    std::optional<double> price_per_image_usd;
    // Set exactly when there is a price.
    std::optional<QuoteSource> source;
    // Reference images go with the requests and no source says what they add.
    bool references_not_priced = false;

    std::optional<double> total_usd() const;
    // The price is only a guess: from recent runs or token prices.
    bool estimate() const;
};

// "models_file", "service_list", "recent_runs" or "token_estimate": the machine-readable name.
const char* quote_source_id(QuoteSource source);
// "models.json", "the service's price list", "your recent runs", "token prices".
const char* quote_source_label(QuoteSource source);

// "≈ $0.5040 (token prices)", "$0.4800 (models.json)" or "price unknown"; with references that
// no source prices, ", references not priced" follows.
std::string quote_price_text(const Quote& quote);
// "12 images · ≈ $0.5040 (token prices)"; "1 image · price unknown".
std::string quote_text(const Quote& quote);

struct QuoteRequest {
    std::string service;
    // The catalogue's display name.
    std::string model;
    std::string aspect_ratio;
    int images = 0;
    // The prompts' average length in characters, for the text tokens of an estimate.
    std::size_t prompt_characters = 0;
    // "auto", "low", "medium" or "high": the token estimate prices by it.
    std::string quality = "auto";
    // Reference images sent with each image (the first image as one included).
    int references = 0;
};

// Looks the model up in the installed catalogue; the recent runs are read from `settings_dir`
// (empty: not consulted).
Quote make_quote(const QuoteRequest& request, const std::filesystem::path& settings_dir);

// The estimate for one OpenAI image from the published per-token prices; nothing for a model
// whose prices are not known.
std::optional<double> openai_token_estimate(const std::string& model_id,
                                            const std::string& aspect_ratio,
                                            std::size_t prompt_characters,
                                            const std::string& quality = "auto");

}  // namespace orvanta
