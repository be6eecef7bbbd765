#pragma once

// The user's choices from one run to the next: output folder, project name, service and
// model, image options, parallel requests and the window placement in `~/.orvanta/settings.json`,
// the API key in the operating system's credential store.
//
// Nothing is cached: every load reads the file anew, and every save reads it, changes one
// member (all others, unknown ones included, keep their values and places) and replaces
// the whole file atomically. Used on the UI thread only.
//
// A settings file that cannot be used (not UTF-8, not JSON, not an object, not readable for
// want of permission) loads as the empty document, and the first save moves it aside to
// `settings.json.damaged-<time stamp>` before starting a new one, with one console line: the
// user's hand-made or older settings are never silently overwritten.

#include <chrono>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/catalogue/image_output.h"
#include "core/pack/file_naming.h"
#include "core/settings/credential_store.h"
#include "core/settings/window_geometry.h"
#include "core/text/json_text.h"

namespace orvanta {

inline constexpr const char* SETTINGS_DIR_NAME = ".orvanta";
inline constexpr const char* SETTINGS_FILE_NAME = "settings.json";
inline constexpr const char* LEGACY_SETTINGS_DIR_NAME = ".tessaline";

// The folder in the user's home that holds settings.json and the other files the program keeps.
inline std::filesystem::path settings_folder(const std::filesystem::path& home_dir) {
    return home_dir / SETTINGS_DIR_NAME;
}
// A temporary file of a settings save untouched for this long is left over from a save that
// was cut short; construction removes it.
inline constexpr std::chrono::seconds STALE_SAVE_AGE{60};
// How many image requests the window keeps in flight: one unless the user chose more, and
// never more than a service is likely to take from one key without answering 429.
inline constexpr int DEFAULT_PARALLEL_REQUESTS = 1;
inline constexpr int MAX_SAVED_PARALLEL_REQUESTS = 8;

class SettingsService {
  public:
    // Copies the legacy settings file into place when there is no settings file yet, and
    // creates the settings folder. Throws the file-system error when either fails. Removes
    // the temporary files of saves that were cut short (older than STALE_SAVE_AGE). `clock`
    // dates the name a damaged settings file is moved to.
    SettingsService(std::filesystem::path home_dir, CredentialStore& credentials,
                    LocalClock clock = local_now);

    // The key saved in this session that the credential store refused, if any (it is the
    // user's latest choice); otherwise the key from the credential store; failing that, a
    // string `api_key` left in settings.json by an older version, which is moved into the
    // credential store on the way (and removed from the file once the store has it). Empty
    // when there is none.
    std::string load_api_key();

    // Stores the trimmed key in the credential store and removes any plain `api_key` from
    // settings.json. Returns false when the credential store could not keep it: the key is
    // then kept in memory for this session only, never written to disk.
    bool save_api_key(std::string_view key);

    std::string load_output_folder() const;
    void save_output_folder(std::string_view folder) const;

    std::string load_project_name() const;
    // Stored trimmed at both ends.
    void save_project_name(std::string_view name) const;

    // One of PROVIDER_OPTIONS; DEFAULT_PROVIDER when the stored name is not exactly one.
    std::string load_ai_provider() const;
    void save_ai_provider(std::string_view provider) const;

    // A model of `provider` (of the saved service when `provider` is empty): the stored
    // model when it belongs to that service, else the service's first model.
    std::string load_ai_model(std::string_view provider = {}) const;
    void save_ai_model(std::string_view model) const;

    // Background, format and quality as last chosen. Each member that is absent, not a string
    // or not one of its options loads as its default, on its own; a combination the services
    // refuse (a transparent JPEG) loads as it was saved and is refused where it would be used.
    ImageOutputOptions load_image_output() const;
    void save_image_output(const ImageOutputOptions& options) const;

    // Requests in flight for a batch: DEFAULT_PARALLEL_REQUESTS when absent or not a whole
    // number from 1 to MAX_SAVED_PARALLEL_REQUESTS.
    int load_parallel_requests() const;
    void save_parallel_requests(int requests) const;

    std::optional<WindowGeometry> load_window_geometry() const;
    void save_window_geometry(int width, int height, int x, int y, bool maximized = false) const;

    // `Documents/Orvanta` in the home folder, created when missing. Never saved.
    static std::filesystem::path default_output_folder(const std::filesystem::path& home_dir);
    std::filesystem::path default_output_folder() const;

    const std::filesystem::path& config_dir() const { return _config_dir; }
    const std::filesystem::path& config_file() const { return _config_file; }

  private:
    // What reading the settings file found.
    struct Reading {
        Json document = Json::object();
        // Set when the file is there but cannot be used; a save moves it aside first.
        std::optional<std::string> damage;
        // Set when the file could not be read for a passing reason (no free file handle, say):
        // a save fails with this error rather than replace a file that may be fine.
        std::exception_ptr read_error;
    };
    Reading _read_file() const;
    // The document alone, for the loads: any problem counts as the empty document.
    Json _read() const;
    // The document a save builds on, the damaged file set aside first.
    Json _read_for_save() const;
    void _set_aside_damaged_file(const std::string& damage) const;
    void _write(const Json& document) const;
    void _save_member(std::string_view name, Json value) const;
    void _migrate_legacy_settings() const;
    void _remove_interrupted_saves() const;
    std::string _take_legacy_api_key();

    std::filesystem::path _home_dir;
    std::filesystem::path _config_dir;
    std::filesystem::path _config_file;
    CredentialStore& _credentials;
    LocalClock _clock;
    // Set only while the credential store has refused the latest saved key.
    std::optional<std::string> _session_api_key;
};

}  // namespace orvanta
