// The offer half of MainWindow: the services' current model lists (kept lists at start, fetched
// in the background when a day old, and on the refresh button), the quote beside the prompts'
// title, and the OpenRouter key's remaining credit, asked before a batch that may not fit in
// it. Every question to a service or the disk runs off the UI thread (ServiceQuestions); this
// file only keeps the answers and shows them.

#include <string>
#include <utility>

#include <QString>
#include <QTimer>

#include "core/catalogue/ai_providers.h"
#include "core/offer/live_model_refresh.h"
#include "core/providers/reported_cost.h"
#include "core/settings/kept_model_lists.h"
#include "core/text/text_encoding.h"
#include "platform/dialogs.h"
#include "ui/components/ai_model.h"
#include "ui/components/ai_provider.h"
#include "ui/components/api_key.h"
#include "ui/components/aspect_ratio.h"
#include "ui/components/prompt_input.h"
#include "ui/components/settings_panel.h"
#include "ui/components/variations.h"
#include "ui/main_window.h"
#include "ui/service_questions.h"

namespace orvanta::ui {

namespace {

constexpr const char* OPENROUTER = "OpenRouter";

QString to_qt(const std::string& text) {
    return QString::fromStdString(text);
}

std::string to_std(const QString& text) {
    return text.toStdString();
}

std::string listed_models_text(const std::string& service, int image_models) {
    return service + " lists " + std::to_string(image_models) +
           (image_models == 1 ? " image model." : " image models.");
}

}  // namespace

bool MainWindow::is_model_list_fetching(const QString& service) const {
    return _questions->list_running(to_std(service));
}

void MainWindow::_connect_questions() {
    connect(_questions, &ServiceQuestions::list_refreshed, this,
            [this](const std::string& service, int image_models, const std::string& not_kept,
                   bool by_user) { _on_list_refreshed(service, image_models, not_kept, by_user); });
    connect(_questions, &ServiceQuestions::list_failed, this,
            [this](const std::string& service, const std::string& message, bool by_user) {
                _on_list_failed(service, message, by_user);
            });
    connect(_questions, &ServiceQuestions::credit_answered, this,
            [this](std::optional<double> remaining) {
                _credit_remaining = remaining;
                Q_EMIT credit_settled();
            });
    connect(_questions, &ServiceQuestions::credit_failed, this, [this](const std::string& message) {
        // Unknown credit asks no question before a batch; the console says why it is unknown.
        safe_print("[Credit] " + message);
        Q_EMIT credit_settled();
    });
    connect(_questions, &ServiceQuestions::remembered_price_read, this,
            [this](const std::string& service, const std::string& model, std::uint64_t generation,
                   std::optional<double> price) {
                if (generation != _remembered_generation) {
                    return;
                }
                const auto key = std::make_pair(service, model);
                _remembered_price_reads.erase(key);
                _remembered_prices[key] = price;
                if (_unit_quote && _unit_quote->service == service && _unit_quote->model == model) {
                    _unit_quote.reset();
                    _update_quote();
                }
            });
}

// ---- Model lists --------------------------------------------------------------------------

void MainWindow::_fetch_due_lists() {
    const std::string key = _effective_api_key();
    for (const std::string& service : PROVIDER_OPTIONS) {
        if (_lists_fetched_at_start.contains(service) || !live_list_due(service)) {
            continue;
        }
        const std::string service_key = key_for_service(key, service);
        // OpenRouter's list is public; OpenAI's needs a key made for it.
        if (service != OPENROUTER && service_key.empty()) {
            continue;
        }
        _lists_fetched_at_start.insert(service);
        _questions->refresh_list(service, service_key, false);
    }
    _update_refresh_button();
}

void MainWindow::_on_refresh_models() {
    if (!_ready) {
        return;
    }
    const std::string service = to_std(settings_panel->ai_provider->get_selected());
    _set_status("Fetching the " + service + " model list...");
    _questions->refresh_list(service, key_for_service(_effective_api_key(), service), true);
    _update_refresh_button();
}

void MainWindow::_on_list_refreshed(const std::string& service, int image_models,
                                    const std::string& not_kept, bool by_user) {
    safe_print("[Models] " + listed_models_text(service, image_models));
    if (!not_kept.empty()) {
        safe_print("[Models] The " + service + " list could not be kept: " + not_kept);
    }
    // Models came and went, and their prices with them.
    _unit_quote.reset();
    ++_remembered_generation;
    _remembered_prices.clear();
    _remembered_price_reads.clear();
    const QString chosen = settings_panel->ai_provider->get_selected();
    if (to_std(chosen) == service) {
        // The choice stands: refilling reports nothing, so nothing else is saved.
        settings_panel->refill_models_keeping(chosen, settings_panel->ai_model->get_selected());
    }
    _update_refresh_button();
    // A model the list brought may be one that answers through chat.
    _update_image_options();
    _update_quote();
    if (by_user) {
        _set_status(listed_models_text(service, image_models));
    }
    if (to_std(chosen) == service && _stored_key_loaded) {
        _tell_if_model_not_offered();
    }
    Q_EMIT model_list_settled(to_qt(service));
}

void MainWindow::_on_list_failed(const std::string& service, const std::string& message,
                                 bool by_user) {
    // Offline at start is no news for the status line; a refresh the user asked for is.
    safe_print("[Models] " + message);
    if (by_user) {
        _set_status(message);
    }
    _update_refresh_button();
    Q_EMIT model_list_settled(to_qt(service));
}

void MainWindow::_update_refresh_button() {
    settings_panel->ai_model->set_refreshing(
        _questions->list_running(to_std(settings_panel->ai_provider->get_selected())));
}

std::string MainWindow::_not_offered_text(const std::string& service,
                                          const std::string& model) const {
    return model + " is no longer offered by " + service +
           ". Choose another model, or refresh the list.";
}

void MainWindow::_tell_if_model_not_offered() {
    if (!_ready) {
        return;
    }
    const std::string service = to_std(settings_panel->ai_provider->get_selected());
    const std::string model = to_std(settings_panel->ai_model->get_selected());
    if (model.empty()) {
        return;
    }
    const auto entry = find_catalogue_model(service, model);
    const auto chosen = std::make_pair(service, model);
    if (entry && entry->available != false) {
        // Offered again: a later list that lacks it is news again.
        _told_not_offered.erase(chosen);
        return;
    }
    if (_told_not_offered.insert(chosen).second) {
        _set_status(_not_offered_text(service, model));
    }
}

// ---- The key's credit ---------------------------------------------------------------------

std::string MainWindow::_effective_api_key() const {
    if (!_known_stored_key.empty()) {
        return _known_stored_key;
    }
    return to_std(settings_panel->api_key->get_api_key().trimmed());
}

void MainWindow::_ask_credit(bool again) {
    const std::string key = key_for_service(_effective_api_key(), OPENROUTER);
    if (key != _credit_key) {
        // Another key: what was known or asked of the one before says nothing of it.
        _credit_remaining.reset();
        _questions->forget_credit();
        _credit_key = key;
    } else if (!again) {
        return;
    }
    if (!key.empty()) {
        _questions->ask_credit(key);
    }
}

bool MainWindow::_confirm_within_credit(const BatchRequest& request, const Quote& quote) {
    const std::optional<double> total = quote.total_usd();
    if (request.provider != OPENROUTER || !total || !_credit_remaining || !*_credit_remaining ||
        _credit_key != key_for_service(request.api_key, OPENROUTER)) {
        return true;
    }
    const double remaining = **_credit_remaining;
    if (remaining >= *total) {
        return true;
    }
    const std::string question = "The quote for this pack, " + quote_price_text(quote) +
                                 ", is above the key's remaining credit of " +
                                 format_cost(remaining) + ". Start anyway?";
    return _services.message_dialogs->confirm(this, QStringLiteral("Remaining credit"),
                                              to_qt(question), QStringLiteral("Start anyway"));
}

// ---- The quote ----------------------------------------------------------------------------

Quote MainWindow::_quote_for(const QuoteRequest& request) {
    // The prompts' length counts only in OpenAI's token estimate; elsewhere it is left out of
    // the choices the price depends on, so typing does not work the price out again.
    const std::size_t characters = request.service == "OpenAI" ? request.prompt_characters : 0;
    if (!_unit_quote || _unit_quote->service != request.service ||
        _unit_quote->model != request.model || _unit_quote->aspect_ratio != request.aspect_ratio ||
        _unit_quote->prompt_characters != characters || _unit_quote->quality != request.quality) {
        // No settings folder: the price memory is not read here, on the UI thread.
        Quote unit = make_quote(QuoteRequest{request.service, request.model, request.aspect_ratio,
                                             1, characters, request.quality},
                                {});
        const auto key = std::make_pair(request.service, request.model);
        if (const auto known = _remembered_prices.find(key); known != _remembered_prices.end()) {
            // Recent runs come after the lists' prices and before a token estimate.
            if (known->second && (!unit.source || unit.source == QuoteSource::token_estimate)) {
                unit.price_per_image_usd = known->second;
                unit.source = QuoteSource::recent_runs;
            }
        } else if (_remembered_price_reads.insert(key).second) {
            _questions->read_remembered_price(request.service, request.model,
                                              _remembered_generation);
        }
        _unit_quote = UnitQuote{.service = request.service,
                                .model = request.model,
                                .aspect_ratio = request.aspect_ratio,
                                .prompt_characters = characters,
                                .quality = request.quality,
                                .quote = unit};
    }
    Quote quote = _unit_quote->quote;
    quote.images = request.images;
    quote.references_not_priced = request.references > 0;
    return quote;
}

void MainWindow::_update_quote(std::optional<int> known_count) {
    if (!_ready) {
        return;
    }
    const int count = known_count ? *known_count : prompt_input->prompt_count();
    // The options the batch would send stand beside the quote; at the defaults the line is the
    // quote alone, and typing costs no look-up of the model.
    const ImageOutputChoice output =
        _image_output.is_default() ? ImageOutputChoice{} : _image_output_choice();
    if (count <= 0) {
        prompt_input->set_quote_text(to_qt(quote_line({}, output)));
        return;
    }
    // The editor's length stands in for the prompts' own (the blank lines between them
    // included): reading the text at every key would cost the typing its speed, and the text's
    // share of an image's price is small. The quote made at the click counts the prompts.
    const auto characters = static_cast<std::size_t>(prompt_input->content_characters()) /
                            static_cast<std::size_t>(count);
    const int variations = settings_panel->variations->get_selected();
    const Quote quote = _quote_for(
        QuoteRequest{to_std(settings_panel->ai_provider->get_selected()),
                     to_std(settings_panel->ai_model->get_selected()),
                     to_std(settings_panel->aspect_ratio->get_selected()), count * variations,
                     characters, output.sent.quality, _references_sent()});
    prompt_input->set_quote_text(to_qt(quote_line(quote_text(quote), output)));
}

void MainWindow::_after_batch() {
    // The batch may have taught the price memory a new run, and spent some of the key's credit.
    ++_remembered_generation;
    _remembered_prices.clear();
    _remembered_price_reads.clear();
    _unit_quote.reset();
    _update_quote();
    _ask_credit(true);
}

}  // namespace orvanta::ui
