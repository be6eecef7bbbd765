/*
 * Backs `models`. It installs the user's models and the kept service lists into the catalogue. It
 * asks each service for a fresh list of its models. It prints the catalogue as indented text or as
 * one JSON array. Both listings show whatever the catalogue holds when called, so models from
 * `load_model_catalogue` or a refresh appear only after those have run.
 */
#include "cli/models_command.h"

#include <string>
#include <vector>

#include "cli/key_commands.h"
#include "core/catalogue/ai_providers.h"
#include "core/catalogue/image_options.h"
#include "core/catalogue/style_enhancer.h"
#include "core/catalogue/user_models.h"
#include "core/offer/live_model_refresh.h"
#include "core/providers/service_lists.h"
#include "core/settings/kept_model_lists.h"
#include "core/settings/settings.h"
#include "core/text/json_text.h"

namespace orvanta::cli {

namespace {

// An absent value becomes JSON null, not false.
Json optional_json(const std::optional<bool>& value) {
    return value ? Json(*value) : Json(nullptr);
}

// An absent price becomes JSON null, not 0.
Json optional_json(const std::optional<double>& value) {
    return value ? Json(*value) : Json(nullptr);
}

// The user's price, else the one the service lists.
std::optional<double> known_price(const CatalogueModel& model) {
    // The user's price wins over the listed one. With neither set, the JSON price is null.
    return model.user_price_per_image_usd ? model.user_price_per_image_usd
                                          : model.listed_price_per_image_usd;
}

// Built-in models get no mark. A model from another source that is also unavailable gets both
// marks, source first.
std::string marks(const CatalogueModel& model) {
    std::string text;
    if (model.source != ModelSource::builtin) {
        text += std::string("  (") + model_source_name(model.source) + ")";
    }
    // Only an explicit `false` marks the model; unknown availability stays unmarked.
    if (model.available == false) {
        text += "  (not offered)";
    }
    return text;
}

}  // namespace

void load_model_catalogue(const std::filesystem::path& home_dir, std::ostream& err) {
    const std::filesystem::path folder = settings_folder(home_dir);
    // A message comes back only when the user's models file was ignored.
    if (const auto ignored = load_user_models(folder)) {
        err << *ignored << '\n';
    }
    for (const std::string& line : load_kept_lists(folder)) {
        err << line << '\n';
    }
}

void refresh_model_lists(CliStreams& streams, CliServices& services) {
    // One key is looked up quietly, never from a key file, and `key_for_service` derives each
    // service's key from it.
    const std::string key = find_api_key_quietly(std::nullopt, services).value_or("");
    for (const std::string& service : PROVIDER_OPTIONS) {
        const std::string service_key = key_for_service(key, service);
        // Only OpenAI is skipped without a key. Every other service is asked even with an empty
        // key.
        if (service == "OpenAI" && service_key.empty()) {
            streams.err << service << ": no OpenAI API key, so its list was not asked for.\n";
            continue;
        }
        // Each service's `ServiceListError` is caught on its own, so one failing service does not
        // stop the others.
        try {
            const RefreshedList refreshed =
                refresh_live_models(settings_folder(services.home_dir), service, service_key,
                                    services.service_connection(service));
            streams.err << service << ": " << refreshed.image_models << " image models listed.\n";
            // The model count is still reported. This line adds why the list could not be kept.
            if (!refreshed.not_kept.empty()) {
                streams.err << service << ": the list could not be kept: " << refreshed.not_kept
                            << '\n';
            }
        } catch (const ServiceListError& error) {
            streams.err << service << ": " << error.what() << '\n';
        }
    }
}

void list_models(std::ostream& out) {
    out << "Services and models (display name, then the id sent):\n";
    for (const auto& service : PROVIDER_OPTIONS) {
        // The default service is marked so a user can see which one applies when none is named.
        out << "  " << service << (service == DEFAULT_PROVIDER ? " (default)" : "") << '\n';
        for (const CatalogueModel& model : catalogue_models(service)) {
            out << "    " << model.name << "  " << model.id << marks(model) << '\n';
        }
    }
    out << "Styles:\n";
    for (const auto& style : STYLE_OPTIONS) {
        out << "  " << style << (style == DEFAULT_STYLE ? " (default)" : "") << '\n';
    }
    out << "Sizes:\n";
    for (const auto size : IMAGE_SIZE_OPTIONS) {
        out << "  " << size << (size == DEFAULT_IMAGE_SIZE ? " (default)" : "") << '\n';
    }
    out << "Variations:\n";
    for (const int count : VARIATION_OPTIONS) {
        out << "  " << count << (count == DEFAULT_VARIATION_COUNT ? " (default)" : "") << '\n';
    }
}

void list_models_json(std::ostream& out) {
    Json list = Json::array();
    for (const auto& service : PROVIDER_OPTIONS) {
        for (const CatalogueModel& model : catalogue_models(service)) {
            // One flat array across all services, so each entry carries its own service name.
            list.push_back(Json{{"service", service},
                                {"name", model.name},
                                {"id", model.id},
                                {"endpoint", std::string(endpoint_name(model.endpoint))},
                                {"source", model_source_name(model.source)},
                                {"available", optional_json(model.available)},
                                {"takes_images", optional_json(model.takes_images)},
                                {"price_per_image_usd", optional_json(known_price(model))}});
        }
    }
    // Indented by 2 spaces, which makes the array readable as well as parseable.
    out << dumps_json(list, 2) << '\n';
}

}  // namespace orvanta::cli
