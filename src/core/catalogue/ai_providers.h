#pragma once

// The catalogue of image services and their models (display names, in menu order): the
// built-in table, then the models the user's file adds, then the models a service's live list
// adds that no other entry names.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/catalogue/live_models.h"
#include "core/catalogue/model_endpoint.h"
#include "core/catalogue/user_models.h"

namespace orvanta {

extern const std::vector<std::string> PROVIDER_OPTIONS;
extern const std::string DEFAULT_PROVIDER;
// The built-in models; the user's file never changes this table.
extern const std::map<std::string, std::vector<std::string>> PROVIDER_MODELS;

// Display name -> identifier sent, of the built-in models of a service (empty for an unknown
// service).
const std::map<std::string, std::string, std::less<>>& builtin_model_ids(
    const std::string& provider);

// A copy of the service's models: the built-in ones, the user's new names in file order, then
// the live list's models that no entry covers. An unknown name gives the default service's
// models.
std::vector<std::string> get_models_for_provider(const std::string& provider);
std::string get_default_model_for_provider(const std::string& provider);

enum class ModelSource { builtin, user, live };

// "builtin", "user" or "live", as `orvanta-cli models --json` writes it.
const char* model_source_name(ModelSource source);

// One entry of the merged catalogue, as its service's adapter sends it.
struct CatalogueModel {
    std::string name;
    std::string id;
    // OpenRouter only (OpenAI has one endpoint): the user's choice, else the built-in rule.
    ModelEndpoint endpoint = ModelEndpoint::images;
    // Where the identifier comes from.
    ModelSource source = ModelSource::builtin;
    // Whether a list fetched within LIVE_LIST_FRESH_FOR carries the identifier; unknown
    // without one.
    std::optional<bool> available;
    // From the live list, when it says.
    std::optional<bool> takes_images;
    // The price the live list states plainly.
    std::optional<double> listed_price_per_image_usd;
    // The price the user's file gives.
    std::optional<double> user_price_per_image_usd;
};

// The service's merged entries in menu order (an unknown service gives the default
// service's).
std::vector<CatalogueModel> catalogue_models(const std::string& provider);
// The entry under this exact display name, if the service has one.
std::optional<CatalogueModel> find_catalogue_model(const std::string& provider,
                                                   const std::string& name);

// What the menu shows for an entry: its name, and " (not offered)" when a fresh list lacks it.
std::string model_menu_label(const CatalogueModel& model);
inline constexpr const char* NOT_OFFERED_MARK = " (not offered)";

// Makes `models` the user's models that the catalogue and the adapters consult, replacing any
// installed before; empty restores the built-in catalogue alone. The front ends install them
// once at start, before the model menu is filled and before any batch runs. Process-wide: the
// batch hands its adapters only a display name, and the settings store checks a saved model
// against the catalogue. Safe from any thread.
void install_user_models(UserModels models);

// The user's entry under this exact service and display name, if the installed file has one.
std::optional<UserModel> find_user_model(const std::string& provider, const std::string& name);

}  // namespace orvanta
