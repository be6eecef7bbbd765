#pragma once

#include <filesystem>
#include <ostream>

namespace orvanta::cli {

// Installs the models of `.orvanta/models.json` in the home folder for the commands that name
// models; the line of an ignored file goes to `err`.
void load_model_catalogue(const std::filesystem::path& home_dir, std::ostream& err);

// `orvanta-cli models`: services with their models and ids (the user's marked), styles, sizes,
// variation counts.
void list_models(std::ostream& out);

// `orvanta-cli models --json`: every model of every service, as one JSON array of
// {service, name, id, endpoint, source}.
void list_models_json(std::ostream& out);

}  // namespace orvanta::cli
