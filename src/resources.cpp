/*
 * Locates the read-only assets by climbing from the program's directory until a logo file turns
 * up, either directly under assets or under share/orvanta, and joins asset names onto that root.
 * Each call to project_root or asset_path repeats the whole search.
 */
#include "resources.h"

#include <system_error>

#include <QCoreApplication>

namespace orvanta {

namespace {

const std::filesystem::path MARKER = std::filesystem::path("assets") / "logo.png";
const std::filesystem::path INSTALLED_DATA = std::filesystem::path("share") / "orvanta";

bool is_file(const std::filesystem::path& p) {
    std::error_code ec;
    return std::filesystem::is_regular_file(p, ec);
}

std::filesystem::path program_dir() {
    if (QCoreApplication::instance() != nullptr) {
        return std::filesystem::path(QCoreApplication::applicationDirPath().toStdU16String());
    }
    std::error_code ec;
    // Without a Qt application the program is found through /proc/self/exe; when that cannot be
    // read, the current directory stands in.
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::current_path(ec) : exe.parent_path();
}

}  // namespace

std::filesystem::path find_project_root(const std::filesystem::path& start_dir) {
    std::error_code ec;
    std::filesystem::path dir = std::filesystem::weakly_canonical(start_dir, ec);
    if (ec) {
        dir = start_dir;
    }
    // Example: a program in /usr/bin matches nothing there, then at /usr finds
    // share/orvanta/assets/logo.png and returns /usr/share/orvanta.
    for (std::filesystem::path d = dir;; d = d.parent_path()) {
        if (is_file(d / MARKER)) {
            return d;
        }
        if (is_file(d / INSTALLED_DATA / MARKER)) {
            return d / INSTALLED_DATA;
        }
        if (d == d.parent_path() || d.empty()) {
            break;
        }
    }
    return dir;
}

std::filesystem::path project_root() {
    return find_project_root(program_dir());
}

std::filesystem::path asset_path(std::string_view relative) {
    return project_root() / std::filesystem::path(std::u8string(relative.begin(), relative.end()));
}

}  // namespace orvanta
