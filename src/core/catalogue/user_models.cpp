/*
 * Turns the user's models.json into per-service model lists and installs them. read_user_models
 * checks that the path is a regular file and reads at most one byte past the size limit. It then
 * hands the text to parse_user_models, which checks every service name against PROVIDER_OPTIONS
 * and every entry through parse_entry, stopping at the first fault. Any fault becomes one console
 * line with an empty model set, so load_user_models installs either every entry of the file or
 * none.
 */
#include "core/catalogue/user_models.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <system_error>

#include "core/catalogue/ai_providers.h"
#include "core/text/json_text.h"
#include "core/text/text_encoding.h"
#include "core/text/unicode.h"

namespace orvanta {

namespace fs = std::filesystem;

namespace {

// Only entries under this service name may carry an "endpoint" member.
constexpr const char* ENDPOINT_SERVICE = "OpenRouter";

// C0 controls, DEL and the C1 range 0x80 to 0x9F.
bool is_control(char32_t cp) {
    return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F);
}

// Returns at the first code point for which test is true; the text is known to be valid UTF-8 by
// then.
bool has_code_point(std::string_view text, bool (*test)(char32_t)) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        if (test(unicode::next_code_point(text, pos))) {
            return true;
        }
    }
    return false;
}

std::string in_quotes(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

std::string service_list() {
    std::string list;
    for (const auto& service : PROVIDER_OPTIONS) {
        list += (list.empty() ? "" : ", ") + service;
    }
    return list;
}

// A string member that must be there: its text goes to `value`; returns the fault otherwise.
std::optional<std::string> read_text_member(const Json& entry, const char* member,
                                            const std::string& where, std::string& value) {
    // A missing and a null member give the same "has no" fault; a number or list gives "is not
    // text".
    const auto found = entry.find(member);
    if (found == entry.end() || found->is_null()) {
        return where + " has no " + in_quotes(member) + ".";
    }
    if (!found->is_string()) {
        return where + ": " + in_quotes(member) + " is not text.";
    }
    value = found->get<std::string>();
    return std::nullopt;
}

// One entry of a service's list: the model, or the fault.
std::variant<UserModel, std::string> parse_entry(const Json& entry, const std::string& service,
                                                 std::size_t number) {
    // Entries are counted from 1, e.g. "OpenRouter entry 2".
    const std::string where = service + " entry " + std::to_string(number);
    if (!entry.is_object()) {
        return where + " is not an object.";
    }
    UserModel model;

    std::string name;
    if (auto fault = read_text_member(entry, "name", where, name)) {
        return *fault;
    }
    // Spaces around a label are a typing slip, not part of the name.
    model.name = std::string(unicode::trim(name));
    // Checked after trimming, so a name of spaces alone is refused as missing.
    if (model.name.empty()) {
        return where + " has no \"name\".";
    }
    if (has_code_point(model.name, is_control)) {
        return where + ": \"name\" holds a control character.";
    }

    if (auto fault = read_text_member(entry, "id", where, model.id)) {
        return *fault;
    }
    // The id is not trimmed, so " x" is refused by the white space test below instead of being
    // changed quietly.
    if (model.id.empty()) {
        return where + " has no \"id\".";
    }
    // The identifier is sent as is; a stray space would name a model that does not exist.
    if (has_code_point(model.id, is_control) ||
        has_code_point(model.id, [](char32_t cp) { return unicode::is_whitespace(cp); })) {
        return where + ": \"id\" holds white space or a control character.";
    }

    const auto endpoint = entry.find("endpoint");
    if (endpoint != entry.end()) {
        // The service is checked before the value, so even a valid "endpoint" under another
        // service is a fault.
        if (service != ENDPOINT_SERVICE) {
            return where + " has an \"endpoint\"; only " + ENDPOINT_SERVICE + " models choose one.";
        }
        if (endpoint->is_string()) {
            model.endpoint = parse_endpoint(endpoint->get_ref<const std::string&>());
        }
        // A value that is not text leaves endpoint unset and gets the same fault as an unknown
        // name.
        if (!model.endpoint) {
            return where + ": \"endpoint\" must be \"images\" or \"chat\".";
        }
    }

    const auto price = entry.find("price_per_image_usd");
    // Null counts as no price, like a missing member.
    if (price != entry.end() && !price->is_null()) {
        if (!price->is_number() || !std::isfinite(price->get<double>()) ||
            price->get<double>() < 0) {
            return where + ": \"price_per_image_usd\" must be a number of dollars, 0 or more.";
        }
        model.price_per_image_usd = price->get<double>();
    }
    return model;
}

// Reads at most one byte more than the limit into `bytes`; returns the fault otherwise.
std::optional<std::string> read_bounded(const fs::path& path, std::string& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return "it cannot be read.";
    }
    // Asking for limit + 1 bytes lets the caller tell a file of exactly 1 MiB, which is kept, from
    // a longer one, which fills the buffer.
    bytes.assign(MAX_USER_MODELS_FILE_BYTES + 1, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (in.bad()) {
        return "it cannot be read.";
    }
    // A short file sets eof and fail, which is not a fault; only bad() was. gcount gives the bytes
    // actually read.
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return std::nullopt;
}

}  // namespace

std::variant<UserModels, std::string> parse_user_models(std::string_view text) {
    if (!unicode::is_valid_utf8(text)) {
        return "it is not UTF-8 text.";
    }
    Json document;
    try {
        document = loads_json(text);
    } catch (const JsonSyntaxError& error) {
        return std::string("it is not valid JSON (") + error.what() + ").";
    }
    if (!document.is_object()) {
        return "the top level is not an object.";
    }
    UserModels models;
    // Service names must match PROVIDER_OPTIONS exactly; the first unknown one fails the whole
    // file.
    for (const auto& [service, list] : document.items()) {
        if (std::find(PROVIDER_OPTIONS.begin(), PROVIDER_OPTIONS.end(), service) ==
            PROVIDER_OPTIONS.end()) {
            // As JSON text: a control character in the key must not break the console line.
            return dumps_json(Json(service)) + " is not a service (" + service_list() + ").";
        }
        if (!list.is_array()) {
            return in_quotes(service) + " is not a list of models.";
        }
        // Creates the service's list even when its array is empty, so an empty list still appears
        // as a key.
        std::vector<UserModel>& entries = models[service];
        for (std::size_t i = 0; i < list.size(); ++i) {
            auto parsed = parse_entry(list[i], service, i + 1);
            if (auto* fault = std::get_if<std::string>(&parsed)) {
                return std::move(*fault);
            }
            UserModel& model = std::get<UserModel>(parsed);
            // Names must differ within one service only, and they are compared after trimming, so
            // "Flux " and "Flux" clash.
            const bool repeated =
                std::any_of(entries.begin(), entries.end(),
                            [&](const UserModel& earlier) { return earlier.name == model.name; });
            if (repeated) {
                return service + " entry " + std::to_string(i + 1) + " repeats the name " +
                       in_quotes(model.name) + ".";
            }
            entries.push_back(std::move(model));
        }
    }
    return models;
}

fs::path user_models_path(const fs::path& settings_dir) {
    return settings_dir / USER_MODELS_FILE_NAME;
}

UserModelsFile read_user_models(const fs::path& settings_dir) {
    const fs::path path = user_models_path(settings_dir);
    const auto ignored = [&](const std::string& fault) {
        return UserModelsFile{{}, "[Models] " + path.string() + " ignored: " + fault};
    };
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    // A missing file gives no models and no line, and this is tested before any error.
    if (status.type() == fs::file_type::not_found) {
        return {};
    }
    if (error) {
        return ignored("it cannot be read (" + error.message() + ").");
    }
    // Opening a FIFO or a device would wait for a writer; the window must not hang at start.
    if (status.type() != fs::file_type::regular) {
        return ignored("it is not a regular file.");
    }
    std::string text;
    if (auto fault = read_bounded(path, text)) {
        return ignored(*fault);
    }
    // A read that filled the whole buffer means the file is longer than the limit.
    if (text.size() > MAX_USER_MODELS_FILE_BYTES) {
        return ignored("it is larger than 1 MiB.");
    }
    auto parsed = parse_user_models(text);
    if (auto* fault = std::get_if<std::string>(&parsed)) {
        return ignored(*fault);
    }
    return {std::move(std::get<UserModels>(parsed)), std::nullopt};
}

std::optional<std::string> load_user_models(const fs::path& settings_dir) {
    // An ignored file gives an empty set, so installing it replaces any user models installed
    // before with none.
    UserModelsFile file = read_user_models(settings_dir);
    install_user_models(std::move(file.models));
    return std::move(file.ignored_line);
}

}  // namespace orvanta
