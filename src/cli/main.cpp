// orvanta-cli: the image packs of the window, from a terminal.

#include "cli/process.h"

int main(int argc, char** argv) {
    orvanta::cli::run_process(argc, argv, orvanta::PROVIDER_MODULES);
}
