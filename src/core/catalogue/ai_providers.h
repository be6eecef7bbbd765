#pragma once

// The catalogue of image services and their models (display names, in menu order): the
// built-in table, followed by the models the user's file adds.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/catalogue/user_models.h"

namespace orvanta {

extern const std::vector<std::string> PROVIDER_OPTIONS;
extern const std::string DEFAULT_PROVIDER;
// The built-in models; the user's file never changes this table.
extern const std::map<std::string, std::vector<std::string>> PROVIDER_MODELS;

// A copy of the service's models: the built-in ones, then the user's new names in file order.
// An unknown name gives the default service's models.
std::vector<std::string> get_models_for_provider(const std::string& provider);
std::string get_default_model_for_provider(const std::string& provider);

// Makes `models` the user's models that the catalogue and the adapters consult, replacing any
// installed before; empty restores the built-in catalogue alone. The front ends install them
// once at start, before the model menu is filled and before any batch runs. Process-wide: the
// batch hands its adapters only a display name, and the settings store checks a saved model
// against the catalogue. Safe from any thread.
void install_user_models(UserModels models);

// The user's entry under this exact service and display name, if the installed file has one.
std::optional<UserModel> find_user_model(const std::string& provider, const std::string& name);

}  // namespace orvanta
