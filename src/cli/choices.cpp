/*
 * Checks generate's arguments against the catalogue option lists and fills the unset ones. Given
 * values are checked first, and the first bad one returns its message. Service, model, project and
 * output folder then fall back to the saved settings, opened through an empty in-memory credential
 * store, and after that to defaults. The output options are checked twice: against the images
 * endpoint, and against the chosen model's endpoint when the catalogue knows that model.
 */
#include "cli/choices.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <system_error>

#include "core/batch/batch_driver.h"
#include "core/catalogue/ai_providers.h"
#include "core/catalogue/image_options.h"
#include "core/catalogue/image_output.h"
#include "core/catalogue/style_enhancer.h"
#include "core/settings/memory_credential_store.h"
#include "core/settings/settings.h"

namespace orvanta::cli {

namespace fs = std::filesystem;

namespace {

// Joins items with ", ", turning ints into digits and anything else into std::string, e.g. {1, 2,
// 4} gives "1, 2, 4"; an empty list gives an empty string.
template <class List>
std::string joined(const List& items) {
    std::string text;
    for (const auto& item : items) {
        if (!text.empty()) {
            text += ", ";
        }
        if constexpr (std::is_same_v<std::decay_t<decltype(item)>, int>) {
            text += std::to_string(item);
        } else {
            text += std::string(item);
        }
    }
    return text;
}

template <class List, class Value>
bool contains(const List& items, const Value& value) {
    return std::find(items.begin(), items.end(), value) != items.end();
}

// What the window saved, read without writing anything: no settings file, no settings. The
// key is not wanted here, so the settings see an empty store of their own.
struct SavedChoices {
    std::string service;
    std::string model_for_service;
    std::string project;
    std::string output_folder;
};

// Returns nothing when the settings file is not a regular file, when checking it fails, or when
// building SettingsService throws, so a missing or unreadable settings file leads to defaults
// rather than an error.
std::optional<SettingsService> open_saved_settings(const fs::path& home_dir,
                                                   MemoryCredentialStore& no_key) {
    std::error_code error;
    if (!fs::is_regular_file(home_dir / SETTINGS_DIR_NAME / SETTINGS_FILE_NAME, error)) {
        return std::nullopt;
    }
    try {
        return std::optional<SettingsService>(std::in_place, home_dir, no_key);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace

std::variant<BatchChoices, std::string> resolve_choices(const GenerateArguments& args,
                                                        const fs::path& home_dir) {
    BatchChoices choices;
    // Given values are checked in this order, and the first bad one is the only message returned.
    if (args.service && !contains(PROVIDER_OPTIONS, *args.service)) {
        return "Unknown service \"" + *args.service + "\". Services: " + joined(PROVIDER_OPTIONS) +
               ".";
    }
    if (args.style && !contains(STYLE_OPTIONS, *args.style)) {
        return "Unknown style \"" + *args.style + "\". Styles: " + joined(STYLE_OPTIONS) + ".";
    }
    if (args.aspect && !contains(IMAGE_SIZE_OPTIONS, *args.aspect)) {
        return "Unknown image size \"" + *args.aspect + "\". Sizes: " + joined(IMAGE_SIZE_OPTIONS) +
               ".";
    }
    if (args.variations && !contains(VARIATION_OPTIONS, *args.variations)) {
        return "Variations must be one of " + joined(VARIATION_OPTIONS) + ", not " +
               std::to_string(*args.variations) + ".";
    }
    // jobs always has a value (1 by default), so it is checked even when not given.
    if (args.jobs < 1 || args.jobs > MAX_PARALLEL_JOBS) {
        return "--jobs must be between 1 and " + std::to_string(MAX_PARALLEL_JOBS) + ", not " +
               std::to_string(args.jobs) + ".";
    }

    // no_key is declared before settings, so it is destroyed after the SettingsService built with
    // it.
    MemoryCredentialStore no_key;
    std::optional<SettingsService> settings = open_saved_settings(home_dir, no_key);
    // Runs load on the saved settings and keeps the result only when it is non-empty and nothing
    // was thrown; an empty saved value, missing settings and a failed load all give the fallback.
    const auto saved = [&](auto load, std::string fallback) {
        if (settings) {
            try {
                std::string value = load(*settings);
                if (!value.empty()) {
                    return value;
                }
            } catch (const std::exception&) {
            }
        }
        return fallback;
    };

    choices.service = args.service ? *args.service
                                   : saved([](SettingsService& s) { return s.load_ai_provider(); },
                                           DEFAULT_PROVIDER);
    const std::vector<std::string> models = get_models_for_provider(choices.service);
    // A given model must be listed for the resolved service, which may itself come from the saved
    // settings rather than from --service.
    if (args.model) {
        if (!contains(models, *args.model)) {
            return "Unknown model \"" + *args.model + "\" for " + choices.service +
                   ". Models: " + joined(models) + ".";
        }
        choices.model = *args.model;
    } else {
        // With no model given: the model saved for this service, otherwise the first model the
        // service lists.
        choices.model = saved([&](SettingsService& s) { return s.load_ai_model(choices.service); },
                              models.front());
    }
    // Style, aspect and variations have no saved fallback: the given value or the default.
    choices.style = args.style.value_or(std::string(DEFAULT_STYLE));
    choices.aspect = args.aspect.value_or(std::string(DEFAULT_IMAGE_SIZE));
    choices.variations = args.variations.value_or(DEFAULT_VARIATION_COUNT);
    choices.project = args.project ? *args.project
                                   : saved([](SettingsService& s) { return s.load_project_name(); },
                                           std::string());
    if (args.out) {
        choices.output_folder = *args.out;
    } else {
        choices.output_folder =
            saved([](SettingsService& s) { return s.load_output_folder(); }, std::string());
        if (choices.output_folder.empty()) {
            // default_output_folder may throw; that ends resolution with a message asking for
            // --out.
            try {
                choices.output_folder = SettingsService::default_output_folder(home_dir).string();
            } catch (const std::exception& error) {
                return std::string("Cannot create the default output folder: ") + error.what() +
                       ". Pass --out FOLDER.";
            }
        }
    }
    choices.jobs = args.jobs;
    // Unset background, format and quality keep the values a fresh ImageOutputOptions starts with.
    choices.output.background = args.background.value_or(choices.output.background);
    choices.output.format = args.format.value_or(choices.output.format);
    choices.output.quality = args.quality.value_or(choices.output.quality);
    // This first check runs against ModelEndpoint::images whatever the model, and its fault is
    // returned without the model's name.
    if (auto fault = image_output_fault(choices.output, ModelEndpoint::images)) {
        return *fault;
    }
    // What the model's endpoint cannot take is refused before any request, naming the model.
    const auto model = find_catalogue_model(choices.service, choices.model);
    // A model the catalogue cannot find skips the endpoint-specific check.
    if (model) {
        if (auto fault = image_output_fault(choices.output, model->endpoint)) {
            return choices.model + ": " + *fault;
        }
    }
    return choices;
}

}  // namespace orvanta::cli
