#pragma once

// The models a service lists as served right now. The services add and retire image models
// every few months; the list they publish is the truth, kept on disk for a day and merged
// into the catalogue. It never changes the built-in table or the user's file, and with no list
// the catalogue is exactly those two.

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace orvanta {

// A list fetched this long ago or less decides which entries are offered.
inline constexpr std::chrono::hours LIVE_LIST_FRESH_FOR{24};
// Far above the few hundred image models a service lists; a longer list is not one.
inline constexpr std::size_t MAX_LIVE_MODELS = 2000;
// A kept list of MAX_LIVE_MODELS entries is well below this.
inline constexpr std::size_t MAX_KEPT_LIST_BYTES = 2 * 1024 * 1024;

struct LiveModel {
    // The identifier sent to the service.
    std::string id;
    // The service's own label; empty when it gives none.
    std::string name;
    // Whether the model takes images as input; unknown when the list does not say.
    std::optional<bool> takes_images;
    // A price the list states plainly per image (or per request, which makes one image).
    std::optional<double> price_per_image_usd;
};

struct LiveModelList {
    std::chrono::system_clock::time_point fetched_at;
    std::vector<LiveModel> models;

    bool fresh(std::chrono::system_clock::time_point now = std::chrono::system_clock::now()) const;
    const LiveModel* find(std::string_view id) const;
};

// The kept form of a list: {"fetched_at": <unix seconds>, "models": [{"id", "name",
// "takes_images", "price_per_image_usd"}]}.
std::string live_list_file_text(const LiveModelList& list);
// The list of a kept file's text, or why it cannot be used. Entries with a fault are a fault
// of the whole file: a half-read list would mark offered models as not offered.
std::variant<LiveModelList, std::string> parse_live_list_file(std::string_view text);

// Makes `list` the service's live list that the catalogue merges, replacing any installed
// before; nothing removes it. Safe from any thread.
void install_live_models(const std::string& service, std::optional<LiveModelList> list);
// The installed list of the service, if any.
std::optional<LiveModelList> installed_live_models(const std::string& service);
// The same without a copy; null when there is none.
std::shared_ptr<const LiveModelList> shared_live_models(const std::string& service);

}  // namespace orvanta
