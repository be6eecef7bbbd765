// The settings store's readers on any settings.json: the window placement (and the other
// choices beside it) load without failing; a placement that loads has a positive size, and
// saving it over the fuzzed file reads back the same.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/settings/memory_credential_store.h"
#include "core/settings/settings.h"
#include "fuzz_support.h"

namespace {

std::filesystem::path home;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    orvanta::fuzz::silence_standard_output();
    std::string pattern = (std::filesystem::temp_directory_path() / "orvanta-fuzz-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        orvanta::fuzz::broken("no temporary home");
    }
    home = pattern;
    std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(home, ec);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    orvanta::MemoryCredentialStore credentials;
    orvanta::SettingsService settings(home, credentials);
    {
        std::ofstream file(home / ".orvanta" / "settings.json", std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    const auto geometry = settings.load_window_geometry();
    settings.load_output_folder();
    settings.load_project_name();
    settings.load_ai_model(settings.load_ai_provider());
    if (!geometry) {
        return 0;
    }
    if (geometry->width <= 0 || geometry->height <= 0) {
        orvanta::fuzz::broken("a placement without a size was loaded");
    }
    settings.save_window_geometry(geometry->width, geometry->height, geometry->x, geometry->y,
                                  geometry->maximized);
    if (settings.load_window_geometry() != geometry) {
        orvanta::fuzz::broken("a saved placement reads back differently");
    }
    return 0;
}
