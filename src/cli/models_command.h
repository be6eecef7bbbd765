#pragma once

#include <filesystem>
#include <ostream>

#include "cli/cli.h"

namespace orvanta::cli {

// Installs the models of `.orvanta/models.json` and the kept model lists of the services in the
// home folder for the commands that name models; the lines of ignored files go to `err`.
void load_model_catalogue(const std::filesystem::path& home_dir, std::ostream& err);

// `orvanta-cli models --refresh`: asks each service for its list, keeps and installs it, with
// one line per service on `streams.err`. A service that cannot be asked keeps its list.
void refresh_model_lists(CliStreams& streams, CliServices& services);

// `orvanta-cli models`: services with their models and ids (the user's, the live list's and
// those a fresh list lacks marked), styles, sizes, variation counts.
void list_models(std::ostream& out);

// `orvanta-cli models --json`: every model of every service, as one JSON array of
// {service, name, id, endpoint, source, available, takes_images, price_per_image_usd}.
void list_models_json(std::ostream& out);

}  // namespace orvanta::cli
