/*
 * Makes a uniquely named folder under the system temporary folder for a test and removes it with
 * its contents on destruction; it also reads or writes whole files as raw bytes, and both file
 * helpers throw std::runtime_error when their stream fails.
 */
#include "support/temp_folder.h"

#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

namespace orvanta::test {

TempFolder::TempFolder() {
    std::random_device seed;
    std::mt19937_64 random(seed());
    const auto base = std::filesystem::temp_directory_path();
    // create_directory returns false when the name is already taken, so a clash just draws another
    // random number; after 100 clashes no folder is made, and a real error throws from
    // create_directory itself.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const auto candidate = base / ("orvanta-test-" + std::to_string(random()));
        if (std::filesystem::create_directory(candidate)) {
            path_ = candidate;
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary folder");
}

TempFolder::~TempFolder() {
    // Every step takes an error code, so the destructor never throws, even when the folder is
    // already gone.
    std::error_code ignored;
    // Tests may leave read-only folders behind; make them writable so they can go.
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
    }
    std::filesystem::remove_all(path_, ignored);
}

std::string read_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read " + path.string());
    }
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_bytes(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Checked after the write, so this catches both a file that would not open and a write that
    // failed.
    if (!out) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

}  // namespace orvanta::test
