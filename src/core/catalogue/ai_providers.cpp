/*
 * Builds each service's model catalogue by merging three sources: a built-in table, a process-wide
 * list of the user's models, and a shared live model list when one exists. The built-in table is a
 * function-local static so globals such as PROVIDER_MODELS can be derived from it before main().
 * The user list sits behind a mutex as an immutable shared_ptr that is replaced whole, so each
 * catalogue build reads one snapshot without holding the lock. The merged list is rebuilt on every
 * call, so a new install or live list shows on the next lookup.
 */
#include "core/catalogue/ai_providers.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace orvanta {

const std::vector<std::string> PROVIDER_OPTIONS{"OpenRouter", "OpenAI"};
const std::string DEFAULT_PROVIDER = "OpenRouter";

namespace {

struct BuiltinModel {
    std::string name;
    std::string id;
};

// The first model of each service is its default. Names saved by earlier versions stay in the
// table (a saved choice names them), after the models the services serve today; a live list
// marks the ones no longer offered.
// A function's own table, so that tables of other files may be built from it before main().
const std::map<std::string, std::vector<BuiltinModel>>& builtin_models() {
    static const std::map<std::string, std::vector<BuiltinModel>> table{
        {"OpenRouter",
         {{"FLUX Dev", "black-forest-labs/flux.2-pro"},
          {"FLUX Schnell", "black-forest-labs/flux.2-flex"},
          {"Recraft V3", "recraft-ai/recraft-v3"},
          {"GPT Image", "openai/gpt-5-image"},
          {"SDXL", "google/gemini-2.5-flash-image"},
          {"Gemini 3 Pro Image", "google/gemini-3-pro-image-preview"},
          {"Recraft V4.1", "recraft/recraft-v4.1"}}},
        {"OpenAI",
         {{"GPT Image 2.6 Flare", "gpt-image-2.6-flare"},
          {"GPT Image 2.6 Sunburst", "gpt-image-2.6-sunburst"},
          {"GPT Image 2.5 Flare", "gpt-image-2.5-flare"},
          {"GPT Image 2.5 Sunburst", "gpt-image-2.5-sunburst"},
          {"GPT Image 2", "gpt-image-2"},
          // Shut down by the service; kept so that a saved choice still says what it asks for.
          {"GPT-Image-1", "gpt-image-1"}}},
    };
    return table;
}

// Display names only, per service, in table order, for filling PROVIDER_MODELS.
std::map<std::string, std::vector<std::string>> builtin_names() {
    std::map<std::string, std::vector<std::string>> names;
    for (const auto& [service, models] : builtin_models()) {
        for (const BuiltinModel& model : models) {
            names[service].push_back(model.name);
        }
    }
    return names;
}

// Replaced whole, never changed in place: a reader keeps the list it took even when a new one
// is installed meanwhile.
std::mutex installed_mutex;
std::shared_ptr<const UserModels> installed_models;

// Only the pointer copy is locked; the caller then reads the list unlocked, and its copy keeps
// that list alive even if install_user_models replaces it meanwhile.
std::shared_ptr<const UserModels> installed() {
    const std::lock_guard lock(installed_mutex);
    return installed_models;
}

const std::string& known_service(const std::string& provider) {
    // Returns either the argument or DEFAULT_PROVIDER, both present in the table, so
    // builtin_models().at(service) in catalogue_models always finds an entry.
    return builtin_models().contains(provider) ? provider : DEFAULT_PROVIDER;
}

bool has_name(const std::vector<CatalogueModel>& models, const std::string& name) {
    return std::any_of(models.begin(), models.end(),
                       [&](const CatalogueModel& model) { return model.name == name; });
}

}  // namespace

// Initialised before main() from builtin_models(); DEFAULT_PROVIDER, defined earlier in this file,
// is already built by then.
const std::map<std::string, std::vector<std::string>> PROVIDER_MODELS = builtin_names();

const std::map<std::string, std::string, std::less<>>& builtin_model_ids(
    const std::string& provider) {
    // Built once on first call; the transparent std::less<> lets callers look names up without
    // building a std::string, and emplace keeps the first id of a repeated name.
    static const auto tables = [] {
        std::map<std::string, std::map<std::string, std::string, std::less<>>> ids;
        for (const auto& [service, models] : builtin_models()) {
            auto& table = ids[service];
            for (const BuiltinModel& model : models) {
                table.emplace(model.name, model.id);
            }
        }
        return ids;
    }();
    static const std::map<std::string, std::string, std::less<>> none;
    const auto found = tables.find(provider);
    return found != tables.end() ? found->second : none;
}

const char* model_source_name(ModelSource source) {
    switch (source) {
        case ModelSource::user:
            return "user";
        case ModelSource::live:
            return "live";
        case ModelSource::builtin:
            break;
    }
    // Returned after the switch so that a value outside the enumerators also reads as "builtin".
    return "builtin";
}

std::vector<CatalogueModel> catalogue_models(const std::string& provider) {
    const std::string& service = known_service(provider);
    const auto user = installed();
    const std::vector<UserModel>* user_entries = nullptr;
    if (user) {
        const auto found = user->find(service);
        // Stays null when nothing is installed or the service has no entries; it points into the
        // snapshot held by `user`, which lives until the function returns.
        user_entries = found != user->end() ? &found->second : nullptr;
    }
    const auto user_entry = [&](const std::string& name) -> const UserModel* {
        if (user_entries) {
            for (const UserModel& model : *user_entries) {
                if (model.name == name) {
                    return &model;
                }
            }
        }
        return nullptr;
    };

    std::vector<CatalogueModel> models;
    const auto add = [&](std::string name, std::string id, ModelSource source,
                         const UserModel* mine) {
        CatalogueModel model;
        model.name = std::move(name);
        model.id = std::move(id);
        model.source = source;
        // Order of choice: the user's explicit endpoint, else the chat rule on the id, else
        // images; a built-in with no user entry is decided by model_id_uses_chat alone.
        model.endpoint = mine && mine->endpoint         ? *mine->endpoint
                         : model_id_uses_chat(model.id) ? ModelEndpoint::chat
                                                        : ModelEndpoint::images;
        if (mine) {
            model.user_price_per_image_usd = mine->price_per_image_usd;
        }
        models.push_back(std::move(model));
    };

    // A built-in name keeps its place; the user's file may only change its identifier.
    for (const BuiltinModel& builtin : builtin_models().at(service)) {
        const UserModel* mine = user_entry(builtin.name);
        // A matching user entry also supplies the endpoint and user price through `mine`.
        add(builtin.name, mine ? mine->id : builtin.id,
            mine ? ModelSource::user : ModelSource::builtin, mine);
    }
    if (user_entries) {
        for (const UserModel& mine : *user_entries) {
            // New names follow in file order; a name repeated in the file, or already taken by a
            // built-in, is skipped, so the first entry wins.
            if (!has_name(models, mine.name)) {
                add(mine.name, mine.id, ModelSource::user, &mine);
            }
        }
    }

    const std::shared_ptr<const LiveModelList> live = shared_live_models(service);
    if (live) {
        // No reallocation from here on: the sets below view the entries' identifiers.
        models.reserve(models.size() + live->models.size());
        // Sets, as a list holds some hundred models.
        std::unordered_set<std::string_view> ids;
        std::unordered_set<std::string> names;
        for (const CatalogueModel& model : models) {
            ids.insert(model.id);
            names.insert(model.name);
        }
        std::unordered_map<std::string_view, const LiveModel*> offered_by_id;
        for (const LiveModel& offered : live->models) {
            // Every live entry is indexed, even those already in the catalogue, so availability,
            // image support and price can be matched by id below; emplace keeps the first of
            // repeated ids.
            offered_by_id.emplace(offered.id, &offered);
            if (ids.contains(offered.id)) {
                continue;
            }
            // The service's own label, unless another entry already uses it.
            std::string name = offered.name.empty() ? offered.id : offered.name;
            if (names.contains(name)) {
                // A live label equal to an existing name falls back to the id; if the id is also
                // taken as a name, the insert below fails and the live entry is dropped.
                name = offered.id;
            }
            if (names.insert(name).second) {
                ids.insert(offered.id);
                add(std::move(name), offered.id, ModelSource::live, nullptr);
            }
        }
        // Only a fresh list sets `available`; with a stale one it stays unknown and
        // model_menu_label adds no mark, while image support and listed price are copied from
        // either.
        const bool fresh = live->fresh();
        for (CatalogueModel& model : models) {
            const auto found = offered_by_id.find(model.id);
            const LiveModel* offered = found != offered_by_id.end() ? found->second : nullptr;
            if (fresh) {
                model.available = offered != nullptr;
            }
            if (offered) {
                model.takes_images = offered->takes_images;
                model.listed_price_per_image_usd = offered->price_per_image_usd;
            }
        }
    }
    return models;
}

std::optional<CatalogueModel> find_catalogue_model(const std::string& provider,
                                                   const std::string& name) {
    // An unknown service gives nothing here, whereas catalogue_models would substitute the default
    // service's models.
    if (!builtin_models().contains(provider)) {
        return std::nullopt;
    }
    for (CatalogueModel& model : catalogue_models(provider)) {
        if (model.name == name) {
            return std::move(model);
        }
    }
    return std::nullopt;
}

std::string model_menu_label(const CatalogueModel& model) {
    // Comparing with false keeps an unknown availability (nullopt) showing the plain name.
    return model.available == false ? model.name + NOT_OFFERED_MARK : model.name;
}

std::vector<std::string> get_models_for_provider(const std::string& provider) {
    std::vector<std::string> names;
    for (CatalogueModel& model : catalogue_models(provider)) {
        names.push_back(std::move(model.name));
    }
    return names;
}

std::string get_default_model_for_provider(const std::string& provider) {
    // front() needs a non-empty list; every known service has built-in entries, and an unknown one
    // falls back to the default service's.
    return get_models_for_provider(provider).front();
}

void install_user_models(UserModels models) {
    auto replacement =
        models.empty() ? nullptr : std::make_shared<const UserModels>(std::move(models));
    const std::lock_guard lock(installed_mutex);
    installed_models = std::move(replacement);
}

std::optional<UserModel> find_user_model(const std::string& provider, const std::string& name) {
    const auto user = installed();
    if (!user) {
        return std::nullopt;
    }
    // The provider is used exactly as given, so an unknown service finds nothing instead of
    // falling back.
    const auto entries = user->find(provider);
    if (entries == user->end()) {
        return std::nullopt;
    }
    for (const UserModel& model : entries->second) {
        if (model.name == name) {
            return model;
        }
    }
    return std::nullopt;
}

}  // namespace orvanta
