// Saves settings for ever, one member after another with changing values, in the home folder
// given as the only argument; writes one byte to standard output after every save so that
// the test that kills it can pick a moment. Every member is saved once before the first byte.

#include <cstdio>
#include <string>

#include "core/settings/memory_credential_store.h"
#include "core/settings/settings.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s HOME\n", argv[0]);
        return 64;
    }
    orvanta::MemoryCredentialStore credentials;
    const orvanta::SettingsService settings(argv[1], credentials);
    for (long round = 0;; ++round) {
        const std::string n = std::to_string(round);
        switch (round % 5) {
            case 0:
                settings.save_output_folder("/home/someone/Pictures/Packs " + n);
                break;
            case 1:
                // Long enough that a save takes more than one write.
                settings.save_project_name("Project " + n + " " + std::string(round % 3000, 'x'));
                break;
            case 2:
                settings.save_ai_provider(round % 2 ? "OpenAI" : "OpenRouter");
                break;
            case 3:
                settings.save_ai_model(round % 2 ? "gpt-image-1" : "google/gemini-2.5-flash-image");
                break;
            default:
                settings.save_window_geometry(1000 + static_cast<int>(round % 900), 700, 10, 20,
                                              round % 2 == 0);
                break;
        }
        if (round >= 4) {
            std::fputc('.', stdout);
            std::fflush(stdout);
        }
    }
}
