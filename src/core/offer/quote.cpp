#include "core/offer/quote.h"

#include "core/catalogue/ai_providers.h"
#include "core/offer/price_memory.h"
#include "core/providers/openai_service.h"
#include "core/providers/reported_cost.h"

namespace orvanta {

namespace {

// Published prices of the gpt-image-2.6 models, US dollars per million tokens.
constexpr double TEXT_INPUT_PER_MILLION = 5.0;
constexpr double IMAGE_OUTPUT_PER_MILLION = 30.0;
// The image tokens of one image by size and quality, as published for the earlier image
// models; "auto" lets the service pick and is taken as medium.
struct SizeTokens {
    std::string_view size;
    int low;
    int medium;
    int high;
};
constexpr SizeTokens IMAGE_TOKENS[] = {
    {"1024x1024", 272, 1056, 4160},
    {"1024x1536", 408, 1584, 6240},
    {"1536x1024", 400, 1568, 6208},
};
constexpr std::string_view PRICED_MODEL_PREFIX = "gpt-image-2.6";

}  // namespace

std::optional<double> Quote::total_usd() const {
    if (!price_per_image_usd) {
        return std::nullopt;
    }
    return *price_per_image_usd * images;
}

bool Quote::estimate() const {
    return source == QuoteSource::recent_runs || source == QuoteSource::token_estimate;
}

const char* quote_source_id(QuoteSource source) {
    switch (source) {
        case QuoteSource::models_file:
            return "models_file";
        case QuoteSource::service_list:
            return "service_list";
        case QuoteSource::recent_runs:
            return "recent_runs";
        case QuoteSource::token_estimate:
            break;
    }
    return "token_estimate";
}

const char* quote_source_label(QuoteSource source) {
    switch (source) {
        case QuoteSource::models_file:
            return "models.json";
        case QuoteSource::service_list:
            return "the service's price list";
        case QuoteSource::recent_runs:
            return "your recent runs";
        case QuoteSource::token_estimate:
            break;
    }
    return "token prices";
}

std::string quote_price_text(const Quote& quote) {
    const auto total = quote.total_usd();
    const std::string references = quote.references_not_priced ? ", references not priced" : "";
    if (!total || !quote.source) {
        return "price unknown" + references;
    }
    return std::string(quote.estimate() ? "≈ " : "") + format_cost(*total) + " (" +
           quote_source_label(*quote.source) + ")" + references;
}

std::string quote_text(const Quote& quote) {
    return std::to_string(quote.images) + (quote.images == 1 ? " image" : " images") + " · " +
           quote_price_text(quote);
}

std::optional<double> openai_token_estimate(const std::string& model_id,
                                            const std::string& aspect_ratio,
                                            std::size_t prompt_characters,
                                            const std::string& quality) {
    if (!model_id.starts_with(PRICED_MODEL_PREFIX)) {
        return std::nullopt;
    }
    const std::string size = resolve_size(aspect_ratio);
    const SizeTokens* row = &IMAGE_TOKENS[0];
    for (const auto& entry : IMAGE_TOKENS) {
        if (entry.size == size) {
            row = &entry;
        }
    }
    const int tokens = quality == "low" ? row->low : quality == "high" ? row->high : row->medium;
    // About four characters of English make a token.
    const double text_tokens = static_cast<double>(prompt_characters) / 4.0 + 1.0;
    return (tokens * IMAGE_OUTPUT_PER_MILLION + text_tokens * TEXT_INPUT_PER_MILLION) / 1e6;
}

Quote make_quote(const QuoteRequest& request, const std::filesystem::path& settings_dir) {
    Quote quote;
    quote.images = request.images;
    // A reference is billed as input (tokens of an image read, or a price per input image),
    // and no source states it in a form that can be added up per image: the quote says so
    // rather than guessing.
    quote.references_not_priced = request.references > 0;
    const std::optional<CatalogueModel> model =
        find_catalogue_model(request.service, request.model);
    if (!model) {
        return quote;
    }
    const auto take = [&](std::optional<double> price, QuoteSource source) {
        if (price && !quote.price_per_image_usd) {
            quote.price_per_image_usd = price;
            quote.source = source;
        }
    };
    take(model->user_price_per_image_usd, QuoteSource::models_file);
    take(model->listed_price_per_image_usd, QuoteSource::service_list);
    if (!quote.price_per_image_usd && !settings_dir.empty()) {
        take(remembered_price_per_image(settings_dir, request.service, model->id),
             QuoteSource::recent_runs);
    }
    if (request.service == "OpenAI") {
        take(openai_token_estimate(model->id, request.aspect_ratio, request.prompt_characters,
                                   request.quality),
             QuoteSource::token_estimate);
    }
    return quote;
}

}  // namespace orvanta
