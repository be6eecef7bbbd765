#pragma once

// The catalogue of image services and their models (display names, in menu order).

#include <map>
#include <string>
#include <vector>

namespace orvanta {

extern const std::vector<std::string> PROVIDER_OPTIONS;
extern const std::string DEFAULT_PROVIDER;
extern const std::map<std::string, std::vector<std::string>> PROVIDER_MODELS;

// A copy of the service's models; an unknown name gives the default service's models.
std::vector<std::string> get_models_for_provider(const std::string& provider);
std::string get_default_model_for_provider(const std::string& provider);

}  // namespace orvanta
