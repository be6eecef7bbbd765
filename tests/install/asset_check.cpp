// Started from an installed bin/ folder: checks that the program's own asset lookup, as the
// window uses it, lands in the installed data folder given as the only argument, and that the
// logo found there decodes.

#include <cstdio>
#include <filesystem>

#include <QCoreApplication>
#include <QImage>
#include <QString>

#include "ui/resources.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s INSTALLED_DATA_DIR\n", argv[0]);
        return 2;
    }
    namespace fs = std::filesystem;
    const fs::path expected = fs::weakly_canonical(argv[1]);
    const fs::path root = orvanta::project_root();
    if (root != expected) {
        std::fprintf(stderr, "assets looked up in %s, expected %s\n", root.c_str(),
                     expected.c_str());
        return 1;
    }
    const fs::path logo = orvanta::asset_path("assets/logo.png");
    const QImage image(QString::fromStdString(logo.string()));
    if (image.isNull()) {
        std::fprintf(stderr, "%s does not decode as an image\n", logo.c_str());
        return 1;
    }
    std::printf("assets found in %s (logo %d x %d)\n", root.c_str(), image.width(), image.height());
    return 0;
}
