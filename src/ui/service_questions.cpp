/*
 * Runs the window's background questions on detached threads and hands each answer back to the UI
 * thread through post_to, holding a QPointer so that an answer for a destroyed object is dropped.
 * List fetches are kept to one per service in _lists_running, which only the UI thread reads or
 * writes. Credit questions are numbered so that only the latest answer is emitted. Price reads
 * carry the caller's generation back with them. A thread that cannot be started becomes the
 * matching failure or empty answer, emitted synchronously inside the call.
 */
#include "ui/service_questions.h"

#include <exception>
#include <system_error>
#include <thread>
#include <utility>

#include <QPointer>

#include "core/catalogue/ai_providers.h"
#include "core/offer/live_model_refresh.h"
#include "core/offer/price_memory.h"
#include "core/providers/service_lists.h"
#include "ui/ui_thread.h"

namespace orvanta::ui {

ServiceQuestions::ServiceQuestions(std::filesystem::path settings_dir, ConnectionFor connection,
                                   QObject* parent)
    : QObject(parent), _settings_dir(std::move(settings_dir)), _connection(std::move(connection)) {
    // An empty ConnectionFor falls back to default_service_connection, so _connection can be
    // called below without a check.
    if (!_connection) {
        _connection = default_service_connection;
    }
}

void ServiceQuestions::_start(std::function<void()> work) {
    std::thread(std::move(work)).detach();
}

void ServiceQuestions::refresh_list(const std::string& service, const std::string& api_key,
                                    bool by_user) {
    // A request made while a fetch runs starts nothing. by_user is OR-ed in, so the running fetch
    // becomes the user's if either request was, and the flag never goes back to false.
    if (const auto running = _lists_running.find(service); running != _lists_running.end()) {
        running->second = running->second || by_user;
        return;
    }
    _lists_running[service] = by_user;
    const QPointer<ServiceQuestions> self(this);
    // Everything the worker needs is copied into the lambda, including the connection, which is
    // resolved here on the UI thread. The worker reads no member of this object.
    auto fetch = [self, service, api_key, settings_dir = _settings_dir,
                  connection = _connection(service)] {
        try {
            const RefreshedList refreshed =
                refresh_live_models(settings_dir, service, api_key, connection);
            post_to(self, [service, refreshed](ServiceQuestions& q) {
                // by_user must be read before _list_ended erases the entry. In the reverse order,
                // operator[] would insert a fresh false and leave it in the map, so list_running
                // would stay true and every later refresh of the service would be swallowed.
                const bool by_user = q._lists_running[service];
                q._list_ended(service);
                Q_EMIT q.list_refreshed(service, refreshed.image_models, refreshed.not_kept,
                                        by_user);
            });
        } catch (const std::exception& error) {
            // ServiceListError says what failed in a line of its own; anything else is a fault
            // of this program and is named as such.
            const bool listed = dynamic_cast<const ServiceListError*>(&error) != nullptr;
            const std::string message =
                listed ? std::string(error.what())
                       : "The " + service + " model list could not be fetched: " + error.what();
            post_to(self, [service, message](ServiceQuestions& q) {
                const bool by_user = q._lists_running[service];
                q._list_ended(service);
                Q_EMIT q.list_failed(service, message, by_user);
            });
        }
    };
    // If no thread can be had, the entry is removed at once so that a later refresh can start. The
    // failure is then emitted before this call returns.
    try {
        _start(std::move(fetch));
    } catch (const std::system_error& error) {
        _list_ended(service);
        Q_EMIT list_failed(
            service,
            "The " + service + " model list could not be fetched: " + error.code().message(),
            by_user);
    }
}

bool ServiceQuestions::list_running(const std::string& service) const {
    return _lists_running.contains(service);
}

void ServiceQuestions::_list_ended(const std::string& service) {
    _lists_running.erase(service);
}

void ServiceQuestions::ask_credit(const std::string& api_key) {
    // Each question takes a new number. Its answer is emitted only if no later ask_credit or
    // forget_credit has raised the counter by the time the answer reaches the UI thread.
    const std::uint64_t question = ++_credit_questions;
    const QPointer<ServiceQuestions> self(this);
    auto ask = [self, question, api_key, connection = _connection("OpenRouter")] {
        try {
            const KeyCredit credit = fetch_key_credit(api_key, connection);
            post_to(self, [question, credit](ServiceQuestions& q) {
                if (question == q._credit_questions) {
                    Q_EMIT q.credit_answered(credit.limit_remaining_usd);
                }
            });
        } catch (const std::exception& error) {
            const std::string message = error.what();
            post_to(self, [question, message](ServiceQuestions& q) {
                if (question == q._credit_questions) {
                    Q_EMIT q.credit_failed(message);
                }
            });
        }
    };
    try {
        _start(std::move(ask));
    } catch (const std::system_error& error) {
        Q_EMIT credit_failed("The key's remaining credit could not be asked for: " +
                             error.code().message());
    }
}

void ServiceQuestions::forget_credit() {
    ++_credit_questions;
}

void ServiceQuestions::read_remembered_price(const std::string& service, const std::string& model,
                                             std::uint64_t generation) {
    const QPointer<ServiceQuestions> self(this);
    auto read = [self, service, model, generation, settings_dir = _settings_dir] {
        std::optional<double> price;
        try {
            // The memory is keyed by the identifier sent, which the catalogue knows by the name.
            if (const auto entry = find_catalogue_model(service, model)) {
                price = remembered_price_per_image(settings_dir, service, entry->id);
            }
        } catch (const std::exception&) {
            // A memory that cannot be read only means a rougher quote.
        }
        // The answer is posted even when the read failed or the model is not in the catalogue,
        // with an empty price. The caller therefore gets one reply per request, unless the object
        // is gone.
        post_to(self, [service, model, generation, price](ServiceQuestions& q) {
            Q_EMIT q.remembered_price_read(service, model, generation, price);
        });
    };
    try {
        _start(std::move(read));
    } catch (const std::system_error&) {
        // No thread to read with: the quote goes without this machine's runs, like a quote
        // for a model never run here.
        Q_EMIT remembered_price_read(service, model, generation, std::nullopt);
    }
}

}  // namespace orvanta::ui
