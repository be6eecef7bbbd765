#include "core/settings/settings.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <system_error>
#include <utility>

#include "core/catalogue/ai_providers.h"
#include "core/files/atomic_write.h"
#include "core/settings/damaged_file.h"
#include "core/text/text_encoding.h"
#include "core/text/unicode.h"

namespace orvanta {
namespace fs = std::filesystem;

namespace {

constexpr const char* OUTPUT_FOLDER = "output_folder";
constexpr const char* PROJECT_NAME = "project_name";
constexpr const char* AI_PROVIDER = "ai_provider";
constexpr const char* AI_MODEL = "ai_model";
constexpr const char* IMAGE_OUTPUT = "image_output";
constexpr const char* PARALLEL_REQUESTS = "parallel_requests";
constexpr const char* WINDOW_GEOMETRY = "window_geometry";
constexpr const char* API_KEY = "api_key";

std::string string_member(const Json& document, const char* name) {
    const auto member = document.find(name);
    if (member == document.end() || !member->is_string()) {
        return {};
    }
    return member->get<std::string>();
}

bool contains(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// The member's text when it is one of `options`, else `fallback`.
template <std::size_t N>
std::string option_member(const Json& object, const char* name,
                          const std::array<std::string_view, N>& options,
                          const std::string& fallback) {
    const std::string value = string_member(object, name);
    return std::find(options.begin(), options.end(), value) != options.end() ? value : fallback;
}

// Permission to read a file does not come back by itself, so such a file is as lost to the
// settings as a damaged one. Anything else (no free file handle, no memory, an interrupted
// call) may pass, and the file may well be fine.
bool is_lasting_read_error(const std::error_code& error) {
    return error == std::errc::permission_denied || error == std::errc::operation_not_permitted;
}

}  // namespace

SettingsService::SettingsService(fs::path home_dir, CredentialStore& credentials, LocalClock clock)
    : _home_dir(std::move(home_dir)),
      _config_dir(_home_dir / SETTINGS_DIR_NAME),
      _config_file(_config_dir / SETTINGS_FILE_NAME),
      _credentials(credentials),
      _clock(std::move(clock)) {
    _migrate_legacy_settings();
    fs::create_directories(_config_dir);
    _remove_interrupted_saves();
}

// A save that was cut short (the program killed or crashed half-way) leaves its temporary
// copy of the settings behind; without this they would pile up for good. A save takes
// milliseconds, so one that has not been touched for a minute belongs to no running copy.
void SettingsService::_remove_interrupted_saves() const {
    const int removed = remove_stale_temporaries(_config_file, STALE_SAVE_AGE);
    if (removed > 0) {
        safe_print("[Settings] Removed " + std::to_string(removed) +
                   " temporary file(s) left by interrupted saves");
    }
}

void SettingsService::_migrate_legacy_settings() const {
    std::error_code ec;
    // An entry that cannot even be checked is treated as present: never overwrite it.
    if (fs::exists(_config_file, ec) || ec) {
        return;
    }
    const fs::path legacy_file = _home_dir / LEGACY_SETTINGS_DIR_NAME / SETTINGS_FILE_NAME;
    if (!fs::exists(legacy_file, ec)) {
        return;
    }
    fs::create_directories(_config_dir);
    std::string text;
    try {
        text = read_text(legacy_file);
    } catch (const std::system_error&) {
        return;
    } catch (const DecodingError&) {
        return;
    }
    // Atomic, so that a failed copy leaves no partial settings file behind, which would
    // otherwise block the copy on every later start. The copy is no more readable than the
    // original: an older version kept the API key in this file.
    write_text_atomically(_config_file, text, legacy_file);
}

SettingsService::Reading SettingsService::_read_file() const {
    std::error_code ec;
    const fs::file_status status = fs::status(_config_file, ec);
    // Missing is the first start. A folder or a device under the name is no settings file to
    // move aside; the save fails on it by itself.
    if (!fs::is_regular_file(status)) {
        return {};
    }
    Reading reading;
    try {
        Json document = loads_json(read_text(_config_file));
        if (document.is_object()) {
            reading.document = std::move(document);
            return reading;
        }
        reading.damage = "not a JSON object";
    } catch (const std::system_error& error) {
        if (error.code() == std::errc::no_such_file_or_directory) {
            return {};  // removed since the check: missing
        }
        if (is_lasting_read_error(error.code())) {
            reading.damage = "permission denied";
        } else {
            reading.read_error = std::current_exception();
        }
    } catch (const DecodingError&) {
        reading.damage = "not UTF-8 text";
    } catch (const JsonSyntaxError&) {
        reading.damage = "not valid JSON";
    }
    return reading;
}

Json SettingsService::_read() const {
    return _read_file().document;
}

Json SettingsService::_read_for_save() const {
    Reading reading = _read_file();
    if (reading.read_error) {
        std::rethrow_exception(reading.read_error);
    }
    if (reading.damage) {
        _set_aside_damaged_file(*reading.damage);
    }
    return std::move(reading.document);
}

// The save about to replace the file would otherwise drop every member of it: the output
// folder, the service and model, the placement, a key an older version kept. Moved aside it
// stays whole for the user to repair or to copy from; the window stays quiet about it, the
// console says where it went.
void SettingsService::_set_aside_damaged_file(const std::string& damage) const {
    std::error_code ec;
    const bool is_link = fs::is_symlink(_config_file, ec);
    const fs::path aside = set_aside_damaged_file(_config_file, _clock());
    const std::string what =
        is_link ? "the link (the file it points to is left as it was) was moved to "
                : "it was moved to ";
    safe_print("[Settings] " + _config_file.filename().string() + " could not be read (" + damage +
               "); " + what + aside.string() + " and a new one is started.");
}

void SettingsService::_write(const Json& document) const {
    write_text_atomically(_config_file, dumps_json(document, 2));
}

void SettingsService::_save_member(std::string_view name, Json value) const {
    Json document = _read_for_save();
    document[std::string(name)] = std::move(value);
    _write(document);
}

std::string SettingsService::load_api_key() {
    if (_session_api_key) {
        return *_session_api_key;
    }
    try {
        const auto stored = _credentials.read_key();
        if (stored && !stored->empty()) {
            return *stored;
        }
    } catch (const CredentialStoreError&) {
        // No store to move a plain key into; keep it where it is and just use it.
        return string_member(_read(), API_KEY);
    }
    return _take_legacy_api_key();
}

// A key that an older version kept in clear in settings.json: it is used as it stands, and
// moved into the credential store so that it leaves the disk. The member is removed only
// after the store has accepted the key, so a refusing store never costs the user the key.
std::string SettingsService::_take_legacy_api_key() {
    const std::string legacy_key = string_member(_read(), API_KEY);
    const std::string trimmed(unicode::trim(legacy_key));
    if (trimmed.empty()) {
        return legacy_key;
    }
    try {
        _credentials.replace_key(trimmed);
    } catch (const CredentialStoreError& error) {
        safe_print(
            std::string("[Settings] Could not move the API key into the credential store: ") +
            error.what());
        return legacy_key;
    }
    try {
        // Read again: waiting for the credential store runs the event loop, and a save
        // made meanwhile must not be undone.
        Json document = _read();
        const auto member = document.find(API_KEY);
        if (member != document.end() && *member == legacy_key) {
            document.erase(member);
            _write(document);
        }
        safe_print("[Settings] Moved the API key from settings.json into the credential store");
    } catch (const std::system_error& error) {
        // The key is safe in the store; the next save_api_key removes the member again.
        safe_print(std::string("[Settings] Could not remove the API key from settings.json: ") +
                   error.what());
    }
    return legacy_key;
}

bool SettingsService::save_api_key(std::string_view key) {
    const std::string trimmed(unicode::trim(key));
    bool stored = true;
    try {
        _credentials.replace_key(trimmed);
        _session_api_key.reset();
    } catch (const CredentialStoreError& error) {
        stored = false;
        _session_api_key = trimmed;
        safe_print(std::string("[Settings] Credential store error, the API key is kept for this "
                               "session only: ") +
                   error.what());
    }
    Json document = _read();
    if (document.erase(API_KEY) > 0) {
        _write(document);
    }
    return stored;
}

std::string SettingsService::load_output_folder() const {
    return string_member(_read(), OUTPUT_FOLDER);
}

void SettingsService::save_output_folder(std::string_view folder) const {
    _save_member(OUTPUT_FOLDER, std::string(folder));
}

std::string SettingsService::load_project_name() const {
    return string_member(_read(), PROJECT_NAME);
}

void SettingsService::save_project_name(std::string_view name) const {
    _save_member(PROJECT_NAME, std::string(unicode::trim(name)));
}

std::string SettingsService::load_ai_provider() const {
    const std::string provider = string_member(_read(), AI_PROVIDER);
    return contains(PROVIDER_OPTIONS, provider) ? provider : DEFAULT_PROVIDER;
}

void SettingsService::save_ai_provider(std::string_view provider) const {
    _save_member(AI_PROVIDER, std::string(provider));
}

std::string SettingsService::load_ai_model(std::string_view provider) const {
    const std::string service = provider.empty() ? load_ai_provider() : std::string(provider);
    const std::string model = string_member(_read(), AI_MODEL);
    return contains(get_models_for_provider(service), model)
               ? model
               : get_default_model_for_provider(service);
}

void SettingsService::save_ai_model(std::string_view model) const {
    _save_member(AI_MODEL, std::string(model));
}

ImageOutputOptions SettingsService::load_image_output() const {
    ImageOutputOptions options;
    const Json document = _read();
    const auto member = document.find(IMAGE_OUTPUT);
    if (member == document.end() || !member->is_object()) {
        return options;
    }
    options.background =
        option_member(*member, "background", BACKGROUND_OPTIONS, options.background);
    options.format = option_member(*member, "format", OUTPUT_FORMAT_OPTIONS, options.format);
    options.quality = option_member(*member, "quality", QUALITY_OPTIONS, options.quality);
    return options;
}

void SettingsService::save_image_output(const ImageOutputOptions& options) const {
    Json value = Json::object();
    value["background"] = options.background;
    value["format"] = options.format;
    value["quality"] = options.quality;
    _save_member(IMAGE_OUTPUT, std::move(value));
}

int SettingsService::load_parallel_requests() const {
    const Json document = _read();
    const auto member = document.find(PARALLEL_REQUESTS);
    // A whole number only: 2.5 or "4" is a hand edit gone wrong, not a choice.
    if (member == document.end() || !member->is_number_integer()) {
        return DEFAULT_PARALLEL_REQUESTS;
    }
    const auto requests = member->get<std::int64_t>();
    return requests >= 1 && requests <= MAX_SAVED_PARALLEL_REQUESTS ? static_cast<int>(requests)
                                                                    : DEFAULT_PARALLEL_REQUESTS;
}

void SettingsService::save_parallel_requests(int requests) const {
    _save_member(PARALLEL_REQUESTS, std::clamp(requests, 1, MAX_SAVED_PARALLEL_REQUESTS));
}

std::optional<WindowGeometry> SettingsService::load_window_geometry() const {
    const Json document = _read();
    const auto member = document.find(WINDOW_GEOMETRY);
    if (member == document.end()) {
        return std::nullopt;
    }
    return window_geometry_from_json(*member);
}

void SettingsService::save_window_geometry(int width, int height, int x, int y,
                                           bool maximized) const {
    _save_member(WINDOW_GEOMETRY,
                 window_geometry_to_json(WindowGeometry{width, height, x, y, maximized}));
}

fs::path SettingsService::default_output_folder(const fs::path& home_dir) {
    fs::path folder = home_dir / "Documents" / "Orvanta";
    fs::create_directories(folder);
    return folder;
}

fs::path SettingsService::default_output_folder() const {
    return default_output_folder(_home_dir);
}

}  // namespace orvanta
