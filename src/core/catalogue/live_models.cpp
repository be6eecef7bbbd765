/*
 * Reads, writes and shares each service's list of models served now. parse_live_list_file checks
 * size, UTF-8 and shape, then turns every entry into a LiveModel through parse_entry; one bad
 * entry fails the whole file. live_list_file_text writes the same shape back. install_live_models
 * stores a list per service in a map under one mutex, and readers get a shared pointer or a copy,
 * so a list they hold stays alive after a later install replaces it.
 */
#include "core/catalogue/live_models.h"

#include <cmath>
#include <map>
#include <memory>
#include <mutex>

#include "core/text/json_text.h"
#include "core/text/unicode.h"

namespace orvanta {

namespace {

// Held only for a map lookup or assignment, never while a list is built or copied.
std::mutex installed_mutex;
std::map<std::string, std::shared_ptr<const LiveModelList>> installed_lists;

// At most 200 bytes. Any byte at or below space, or DEL, refuses the id, while bytes above 0x7F
// pass, so UTF-8 in an id is allowed.
bool valid_id(std::string_view id) {
    if (id.empty() || id.size() > 200) {
        return false;
    }
    for (const char c : id) {
        // An identifier is sent as is; white space or a control character names no model.
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F) {
            return false;
        }
    }
    return true;
}

// A missing or null member means no stated price. A value that is not a finite number of 0 or more
// throws, which fails the whole file.
std::optional<double> price_member(const Json& entry) {
    const auto found = entry.find("price_per_image_usd");
    if (found == entry.end() || found->is_null()) {
        return std::nullopt;
    }
    if (!found->is_number() || !std::isfinite(found->get<double>()) || found->get<double>() < 0) {
        throw std::invalid_argument("a price is not a number of dollars");
    }
    return found->get<double>();
}

LiveModel parse_entry(const Json& entry) {
    if (!entry.is_object()) {
        throw std::invalid_argument("an entry is not an object");
    }
    LiveModel model;
    const auto id = entry.find("id");
    // Only the id is required; a name or takes_images of the wrong type stays empty or unknown
    // instead of failing.
    if (id == entry.end() || !id->is_string() || !valid_id(id->get_ref<const std::string&>())) {
        throw std::invalid_argument("an entry has no usable \"id\"");
    }
    model.id = id->get<std::string>();
    const auto name = entry.find("name");
    if (name != entry.end() && name->is_string()) {
        model.name = name->get<std::string>();
    }
    const auto takes = entry.find("takes_images");
    if (takes != entry.end() && takes->is_boolean()) {
        model.takes_images = takes->get<bool>();
    }
    model.price_per_image_usd = price_member(entry);
    return model;
}

}  // namespace

bool LiveModelList::fresh(std::chrono::system_clock::time_point now) const {
    // Fresh when fetched at most 24 hours before now and no more than 5 minutes after it. A
    // fetched_at 10 minutes ahead of the clock fails the first test, so a future time cannot keep
    // a list fresh.
    return fetched_at <= now + std::chrono::minutes(5) && now - fetched_at <= LIVE_LIST_FRESH_FOR;
}

const LiveModel* LiveModelList::find(std::string_view id) const {
    for (const LiveModel& model : models) {
        if (model.id == id) {
            return &model;
        }
    }
    return nullptr;
}

std::string live_list_file_text(const LiveModelList& list) {
    Json models = Json::array();
    for (const LiveModel& model : list.models) {
        models.push_back(
            Json{{"id", model.id},
                 {"name", model.name},
                 {"takes_images", model.takes_images ? Json(*model.takes_images) : Json(nullptr)},
                 {"price_per_image_usd",
                  model.price_per_image_usd ? Json(*model.price_per_image_usd) : Json(nullptr)}});
    }
    // Whole seconds since the epoch; the integer form is what parse_live_list_file requires back.
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(list.fetched_at.time_since_epoch());
    return dumps_json(Json{{"fetched_at", seconds.count()}, {"models", std::move(models)}}, 1) +
           "\n";
}

std::variant<LiveModelList, std::string> parse_live_list_file(std::string_view text) {
    if (text.size() > MAX_KEPT_LIST_BYTES) {
        return "it is larger than a model list can be.";
    }
    if (!unicode::is_valid_utf8(text)) {
        return "it is not UTF-8 text.";
    }
    try {
        const Json document = loads_json(text);
        if (!document.is_object()) {
            return "it is not a JSON object.";
        }
        const auto fetched = document.find("fetched_at");
        const auto models = document.find("models");
        if (fetched == document.end() || !fetched->is_number_integer() ||
            models == document.end() || !models->is_array()) {
            return "it has no \"fetched_at\" time or no \"models\" list.";
        }
        if (models->size() > MAX_LIVE_MODELS) {
            return "it holds more models than a service lists.";
        }
        LiveModelList list;
        list.fetched_at = std::chrono::system_clock::time_point(
            std::chrono::seconds(fetched->get<std::int64_t>()));
        for (const Json& entry : *models) {
            list.models.push_back(parse_entry(entry));
        }
        return list;
    } catch (const std::exception& error) {
        return std::string("it cannot be read: ") + error.what() + ".";
    }
}

void install_live_models(const std::string& service, std::optional<LiveModelList> list) {
    // The shared object is built before the lock is taken. Nullopt installs null, which readers
    // see as no list.
    auto replacement = list ? std::make_shared<const LiveModelList>(std::move(*list)) : nullptr;
    const std::lock_guard lock(installed_mutex);
    installed_lists[service] = std::move(replacement);
}

std::shared_ptr<const LiveModelList> shared_live_models(const std::string& service) {
    const std::lock_guard lock(installed_mutex);
    const auto found = installed_lists.find(service);
    return found != installed_lists.end() ? found->second : nullptr;
}

std::optional<LiveModelList> installed_live_models(const std::string& service) {
    const std::shared_ptr<const LiveModelList> list = shared_live_models(service);
    if (!list) {
        return std::nullopt;
    }
    return *list;
}

}  // namespace orvanta
