/*
 * Fetches a service's model list, tries to keep it in the settings folder, then installs it, using
 * a connection with the list's own time and size limits. A fetch that throws stops before anything
 * is kept or installed; a keep that throws only records its message in the result.
 */
#include "core/offer/live_model_refresh.h"

#include "core/providers/openai_service.h"
#include "core/providers/openrouter_service.h"
#include "core/providers/service_lists.h"
#include "core/settings/kept_model_lists.h"

namespace orvanta {

ConnectionSettings default_service_connection(const std::string& service) {
    ConnectionSettings connection =
        service == "OpenAI" ? default_openai_connection() : default_openrouter_connection();
    connection.time_limit = LIST_TIME_LIMIT;
    connection.exchange_time_limit = LIST_EXCHANGE_TIME_LIMIT;
    connection.max_answer_bytes = MAX_LIST_ANSWER_BYTES;
    return connection;
}

std::string key_for_service(const std::string& api_key, const std::string& service) {
    // A key fits when its "sk-or-" prefix agrees with whether the service is "OpenRouter":
    // "sk-or-x" goes only to OpenRouter, any other key to every other service.
    const bool openrouter_key = api_key.starts_with("sk-or-");
    return openrouter_key == (service == "OpenRouter") ? api_key : std::string();
}

RefreshedList refresh_live_models(const std::filesystem::path& settings_dir,
                                  const std::string& service, const std::string& api_key,
                                  const ConnectionSettings& connection) {
    LiveModelList list = fetch_live_models(service, api_key, connection);
    RefreshedList refreshed{static_cast<int>(list.models.size()), {}};
    try {
        keep_list(settings_dir, service, list);
    } catch (const std::exception& error) {
        refreshed.not_kept = error.what();
    }
    install_live_models(service, std::move(list));
    return refreshed;
}

}  // namespace orvanta
