#pragma once

// What the window asks in the background: a service's current model list, what an OpenRouter
// key may still spend, and what recent runs of a model cost per image (the price memory in the
// settings folder). Each question runs on a thread of its own and may take seconds (the
// network) or touch files; its answer arrives as this object's signal on the UI thread, and is
// dropped when the object (with its window) is gone by then. A worker never touches anything of
// the window, and none is joined: a question still open must not keep the process alive at
// close.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include <QObject>

#include "core/net/http_client.h"

namespace orvanta::ui {

class ServiceQuestions : public QObject {
    Q_OBJECT
  public:
    // Where a service's list, key and price questions go.
    using ConnectionFor = std::function<ConnectionSettings(const std::string& service)>;

    ServiceQuestions(std::filesystem::path settings_dir, ConnectionFor connection,
                     QObject* parent = nullptr);

    // Fetches the service's list anew, keeps it in the settings folder and installs it in the
    // catalogue. While a fetch of the service runs no second one starts; `by_user` then makes
    // the running one the user's, so that its answer is reported to them.
    void refresh_list(const std::string& service, const std::string& api_key, bool by_user);
    bool list_running(const std::string& service) const;

    // Asks what an OpenRouter key may still spend. Only the latest question counts: the answer
    // of an earlier one that arrives after it is dropped.
    void ask_credit(const std::string& api_key);
    // Drops the answer of the question still open, if any.
    void forget_credit();

    // Reads what the recent runs of the service's model (its display name) cost per image.
    // `generation` comes back with the answer, so that the caller can tell answers read before
    // a batch added a run from those read after it.
    void read_remembered_price(const std::string& service, const std::string& model,
                               std::uint64_t generation);

  Q_SIGNALS:
    // The list was installed; `not_kept` says why it could not be kept on disk (empty: kept).
    void list_refreshed(const std::string& service, int image_models, const std::string& not_kept,
                        bool by_user);
    // `message` is fit for the console and the status line and never holds the key.
    void list_failed(const std::string& service, const std::string& message, bool by_user);
    // Nothing: the key has no limit.
    void credit_answered(std::optional<double> remaining_usd);
    void credit_failed(const std::string& message);
    void remembered_price_read(const std::string& service, const std::string& model,
                               std::uint64_t generation, std::optional<double> price_per_image_usd);

  private:
    // Runs `work` on a thread of its own. Throws std::system_error when the system has no
    // thread to give.
    static void _start(std::function<void()> work);
    void _list_ended(const std::string& service);

    std::filesystem::path _settings_dir;
    ConnectionFor _connection;
    // The services whose fetch runs, and whether the user asked for it.
    std::map<std::string, bool> _lists_running;
    std::uint64_t _credit_questions = 0;
};

}  // namespace orvanta::ui
