/*
 * Plans a batch and checks its cost without requesting an image. `quote_for` turns a
 * `BatchRequest` into a `QuoteRequest`, using the average prompt length and a reference count that
 * includes the anchor, and prices it against the home folder's settings folder. `print_plan` uses
 * that quote and looks the model up in the catalogue. For OpenRouter with a key, it also asks for
 * the key's remaining credit. It then writes either one JSON object or an indented text plan to
 * `streams.out`. `quote_above_limit` compares a priced total with the cost limit.
 */
#include "cli/dry_run.h"

#include <ostream>

#include "cli/exit_codes.h"
#include "core/catalogue/ai_providers.h"
#include "core/pack/pack_references.h"
#include "core/providers/reported_cost.h"
#include "core/providers/service_lists.h"
#include "core/settings/settings.h"
#include "core/text/json_text.h"

namespace orvanta::cli {

namespace {

// Integer mean of the prompts' byte lengths, truncated: prompts of 10 and 15 bytes give 12. An
// empty list gives 0 rather than dividing by zero.
std::size_t average_length(const std::vector<std::string>& prompts) {
    std::size_t total = 0;
    for (const std::string& prompt : prompts) {
        total += prompt.size();
    }
    return prompts.empty() ? 0 : total / prompts.size();
}

// The outcome of the credit question. There are three cases: not asked or failed, a remaining
// amount, or known with no amount.
struct Credit {
    // Asked and answered.
    bool known = false;
    // Empty while `known` is true means the key has no spending limit, which the text plan prints
    // as "no limit".
    std::optional<double> remaining_usd;
    // The service's error text when asking failed. It stays empty when nothing was asked.
    std::string failure;
};

// Asks only for OpenRouter and only with a key; otherwise the credit stays unknown with no
// failure, so nothing is printed. A `ServiceListError` becomes failure text instead of ending the
// dry run.
Credit ask_credit(const BatchRequest& batch, CliServices& services) {
    Credit credit;
    if (batch.provider != "OpenRouter" || batch.api_key.empty()) {
        return credit;
    }
    try {
        credit.remaining_usd =
            fetch_key_credit(batch.api_key, services.service_connection(batch.provider))
                .limit_remaining_usd;
        credit.known = true;
    } catch (const ServiceListError& error) {
        credit.failure = error.what();
    }
    return credit;
}

}  // namespace

Quote quote_for(const BatchRequest& batch, int images, CliServices& services) {
    // The anchor counts as one more reference: 2 given references with `anchor_first` price as 3.
    const int references = static_cast<int>(batch.references.size()) + (batch.anchor_first ? 1 : 0);
    return make_quote(QuoteRequest{batch.provider, batch.model, batch.aspect_ratio, images,
                                   average_length(batch.prompts), batch.output.quality, references},
                      settings_folder(services.home_dir));
}

int print_plan(const BatchRequest& batch, bool json, CliStreams& streams, CliServices& services) {
    // For example, 4 prompts with 3 variations give 12 images.
    const int images = static_cast<int>(batch.prompts.size()) * batch.variations;
    const Quote quote = quote_for(batch, images, services);
    const std::optional<CatalogueModel> model = find_catalogue_model(batch.provider, batch.model);
    // A model missing from the catalogue leaves the id empty, and the endpoint falls back to
    // "images".
    const std::string id = model ? model->id : std::string();
    const std::string endpoint =
        model ? std::string(endpoint_name(model->endpoint)) : std::string("images");
    const Credit credit = ask_credit(batch, services);
    // The failure goes to standard error before the plan, and the plan is still printed with
    // unknown credit.
    if (!credit.failure.empty()) {
        streams.err << credit.failure << '\n';
    }

    if (json) {
        // The total is empty when the quote cannot be priced, and the plan then carries null
        // instead of a number.
        const auto total = quote.total_usd();
        Json plan = Json{
            {"images", images},
            {"service", batch.provider},
            {"model", batch.model},
            {"model_id", id},
            {"endpoint", endpoint},
            {"quote_usd", total ? Json(*total) : Json(nullptr)},
            {"quote_source", quote.source ? Json(quote_source_id(*quote.source)) : Json(nullptr)},
            {"limit_remaining_usd",
             credit.remaining_usd ? Json(*credit.remaining_usd) : Json(nullptr)}};
        // Only for a pack that uses them: a plan without stays as it always was.
        if (!batch.references.empty()) {
            plan["references"] = batch.references.size();
            // False when the quote could not price the reference images.
            plan["references_priced"] = !quote.references_not_priced;
        }
        if (batch.anchor_first) {
            plan["anchor_first"] = true;
        }
        streams.out << dumps_json(plan) << '\n';
        // A plan requests nothing, so it always exits with `EXIT_ALL_SAVED`.
        return EXIT_ALL_SAVED;
    }
    streams.out << "Plan (nothing is requested):\n"
                << "  Images: " << images << " (" << batch.prompts.size()
                << (batch.prompts.size() == 1 ? " prompt" : " prompts") << " × " << batch.variations
                << (batch.variations == 1 ? " variation" : " variations") << ")\n"
                << "  Service: " << batch.provider << '\n'
                << "  Model: " << batch.model << " (" << id << ")"
                << (model && model->available == false ? NOT_OFFERED_MARK : "") << '\n'
                << "  Endpoint: " << endpoint << '\n';
    // The options line appears only when the output settings differ from their defaults.
    if (!batch.output.is_default()) {
        streams.out << "  Options: " << image_output_summary(batch.output) << '\n';
    }
    if (!batch.references.empty()) {
        streams.out << "  References: ";
        for (std::size_t i = 0; i < batch.references.size(); ++i) {
            streams.out << (i == 0 ? "" : ", ") << batch.references[i].source.string();
        }
        streams.out << '\n';
    }
    if (batch.anchor_first) {
        streams.out << "  Anchor: the first image is made first and goes with every other one\n";
    }
    streams.out << "  Quote: " << quote_price_text(quote) << '\n';
    // "unknown" covers both no key and a failed question. Other services get no credit line at
    // all.
    if (batch.provider == "OpenRouter") {
        streams.out << "  Remaining credit: "
                    << (!credit.known          ? std::string("unknown")
                        : credit.remaining_usd ? format_cost(*credit.remaining_usd)
                                               : std::string("no limit"))
                    << '\n';
    }
    return EXIT_ALL_SAVED;
}

std::optional<std::string> quote_above_limit(const Quote& quote, double max_cost_usd) {
    const auto total = quote.total_usd();
    if (!total || *total <= max_cost_usd) {
        return std::nullopt;
    }
    return "The quote for " + std::to_string(quote.images) + " images, " + quote_price_text(quote) +
           ", is above the cost limit of " + format_cost(max_cost_usd) + ". Nothing was requested.";
}

}  // namespace orvanta::cli
