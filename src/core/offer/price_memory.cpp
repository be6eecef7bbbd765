/*
 * Keeps, per service and model, the image counts and reported costs of recent runs in one JSON
 * file and averages them into a price per image. Each write reads the whole file, appends the run,
 * trims the entry and the set of models, and replaces the file; anything malformed reads as empty
 * and is rewritten on the next run.
 */
#include "core/offer/price_memory.h"

#include <cmath>
#include <system_error>

#include "core/files/atomic_write.h"
#include "core/text/json_text.h"
#include "core/text/text_encoding.h"

namespace orvanta {

namespace fs = std::filesystem;

namespace {

// Service and model share one key with a space between them: service "S" and model "m" give "S m".
std::string key_of(const std::string& service, const std::string& model_id) {
    return service + " " + model_id;
}

bool is_amount(double value) {
    return std::isfinite(value) && value >= 0 && value < 1e6;
}

// The file's models: {"<service> <id>": {"runs": [{"images": n, "cost_usd": x}, …],
// "last": <sequence>}}. Anything else reads as none.
Json read_memory(const fs::path& settings_dir) {
    const fs::path path = price_memory_path(settings_dir);
    std::error_code error;
    if (!fs::exists(fs::symlink_status(path, error))) {
        return Json::object();
    }
    try {
        // Reading stops at MAX_PRICE_MEMORY_BYTES; a larger or unparsable file throws and ends in
        // the empty result below.
        Json document = loads_json(read_text_bounded(path, MAX_PRICE_MEMORY_BYTES));
        const auto models = document.find("models");
        if (document.is_object() && models != document.end() && models->is_object()) {
            return *models;
        }
    } catch (const std::exception&) {
        // Damaged or too large: started anew by the next run.
    }
    return Json::object();
}

// The runs of an entry that are well-formed.
std::vector<std::pair<int, double>> runs_of(const Json& entry) {
    std::vector<std::pair<int, double>> runs;
    if (!entry.is_object() || !entry.contains("runs") || !entry["runs"].is_array()) {
        return runs;
    }
    for (const Json& run : entry["runs"]) {
        if (run.is_object() && run.contains("images") && run["images"].is_number_integer() &&
            run.contains("cost_usd") && run["cost_usd"].is_number()) {
            const auto images = run["images"].get<std::int64_t>();
            const double cost = run["cost_usd"].get<double>();
            // A run with zero, negative or over a million images, or a cost that is not an amount,
            // is dropped alone rather than voiding the entry.
            if (images > 0 && images <= 1'000'000 && is_amount(cost)) {
                runs.emplace_back(static_cast<int>(images), cost);
            }
        }
    }
    return runs;
}

// The entry's place in write order; a missing or non-integer "last" counts as 0, the oldest.
std::int64_t sequence_of(const Json& entry) {
    return entry.is_object() && entry.contains("last") && entry["last"].is_number_integer()
               ? entry["last"].get<std::int64_t>()
               : 0;
}

}  // namespace

fs::path price_memory_path(const fs::path& settings_dir) {
    return settings_dir / PRICE_MEMORY_FILE_NAME;
}

void remember_run_cost(const fs::path& settings_dir, const std::string& service,
                       const std::string& model_id, int saved_images, double cost_usd) {
    if (saved_images <= 0 || !is_amount(cost_usd) || model_id.empty()) {
        return;
    }
    try {
        Json models = read_memory(settings_dir);
        // The new entry's sequence is one above the highest in the file, so the entry just written
        // is always the newest.
        std::int64_t newest = 0;
        for (const auto& [key, entry] : models.items()) {
            newest = std::max(newest, sequence_of(entry));
        }
        const std::string key = key_of(service, model_id);
        auto runs = runs_of(models.contains(key) ? models[key] : Json());
        runs.emplace_back(saved_images, cost_usd);
        // Only the last REMEMBERED_RUNS runs stay: with 10 kept and an eleventh added, the first
        // is erased.
        if (runs.size() > REMEMBERED_RUNS) {
            runs.erase(runs.begin(), runs.end() - REMEMBERED_RUNS);
        }
        Json list = Json::array();
        for (const auto& [images, cost] : runs) {
            list.push_back(Json{{"images", images}, {"cost_usd", cost}});
        }
        models[key] = Json{{"runs", std::move(list)}, {"last", newest + 1}};
        // Evicts the entry with the smallest sequence until REMEMBERED_MODELS remain; on a tie the
        // first in iteration order goes, since only a strictly smaller sequence replaces the pick.
        while (models.size() > REMEMBERED_MODELS) {
            std::string oldest;
            std::int64_t oldest_sequence = 0;
            for (const auto& [name, entry] : models.items()) {
                if (oldest.empty() || sequence_of(entry) < oldest_sequence) {
                    oldest = name;
                    oldest_sequence = sequence_of(entry);
                }
            }
            models.erase(oldest);
        }
        fs::create_directories(settings_dir);
        // Any throw from reading, creating the folder or writing is swallowed by the catch below.
        replace_text_file(price_memory_path(settings_dir),
                          dumps_json(Json{{"models", std::move(models)}}, 1) + "\n");
    } catch (const std::exception&) {
        // Nothing is lost but a finer quote next time.
    }
}

std::optional<double> remembered_price_per_image(const fs::path& settings_dir,
                                                 const std::string& service,
                                                 const std::string& model_id) {
    const Json models = read_memory(settings_dir);
    const std::string key = key_of(service, model_id);
    if (!models.contains(key)) {
        return std::nullopt;
    }
    // The price is total cost over total images, not a mean of per-run prices: runs of 2 images
    // for $0.10 and 8 for $0.20 give 0.30 / 10 = $0.03.
    long long images = 0;
    double cost = 0;
    for (const auto& [count, usd] : runs_of(models.at(key))) {
        images += count;
        cost += usd;
    }
    if (images == 0) {
        return std::nullopt;
    }
    return cost / static_cast<double>(images);
}

}  // namespace orvanta
