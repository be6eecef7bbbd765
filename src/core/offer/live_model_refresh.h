#pragma once

// Fetching a service's model list anew: asked, kept in the settings folder and installed in the
// catalogue, in that order, so that the menu never shows a list that was not understood.

#include <filesystem>
#include <string>

#include "core/net/http_client.h"

namespace orvanta {

// The connection a service's list, key and price questions use (the real service unless a
// test points it elsewhere).
ConnectionSettings default_service_connection(const std::string& service);

// The key as the service may see it: a key made for the other service is never sent to this one
// (OpenRouter's keys begin with "sk-or-"). Empty when it does not fit.
std::string key_for_service(const std::string& api_key, const std::string& service);

struct RefreshedList {
    int image_models = 0;
    // The list was installed but could not be kept on disk: why.
    std::string not_kept;
};

// Throws ServiceListError when the list could not be had; the installed list then stays.
RefreshedList refresh_live_models(const std::filesystem::path& settings_dir,
                                  const std::string& service, const std::string& api_key,
                                  const ConnectionSettings& connection);

}  // namespace orvanta
