// Build step: stores the logo already scaled to the sizes the window's header shows it at, at
// single and double pixel density, beside the build's copy of the assets (see
// ui/logo_picture.h). Usage: orvanta_prescale_logo LOGO_PNG OUTPUT_FOLDER

#include <cstdio>
#include <exception>

#include "ui/logo_picture.h"
#include "ui/theme.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s LOGO_PNG OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }
    try {
        for (const auto& stored : orvanta::ui::store_logo_copies(
                 argv[1], argv[2], orvanta::theme::HEADER_LOGO_SIZE, {1.0, 2.0})) {
            std::printf("%s\n", stored.string().c_str());
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
