#pragma once

// What this machine's own runs of a model cost per saved image, from the costs the service
// reported: the third source of a price quote. Kept in `prices.json` in the settings folder,
// a few recent runs per model and a bounded number of models; a file that cannot be used is
// ignored and started anew.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace orvanta {

inline constexpr const char* PRICE_MEMORY_FILE_NAME = "prices.json";
inline constexpr std::size_t MAX_PRICE_MEMORY_BYTES = 256 * 1024;
// Runs remembered per model, newest kept.
inline constexpr std::size_t REMEMBERED_RUNS = 10;
// Models remembered; the least recently run one goes first.
inline constexpr std::size_t REMEMBERED_MODELS = 100;

std::filesystem::path price_memory_path(const std::filesystem::path& settings_dir);

// Adds one run: `saved_images` images saved for `cost_usd` reported (failed attempts
// included). Nothing is kept for a run without a saved image or with a cost that is not an
// amount. Never throws: a price memory that cannot be written only means a rougher quote.
void remember_run_cost(const std::filesystem::path& settings_dir, const std::string& service,
                       const std::string& model_id, int saved_images, double cost_usd);

// The cost per saved image over the remembered runs of the model; nothing when there are none.
std::optional<double> remembered_price_per_image(const std::filesystem::path& settings_dir,
                                                 const std::string& service,
                                                 const std::string& model_id);

}  // namespace orvanta
