/*
 * Finds the folder that holds the program's assets and joins relative asset paths onto it. It
 * takes the running program's folder, lists the possible roots from it, and picks the first one
 * that contains the marker file. Nothing is cached: each project_root or asset_path call repeats
 * the folder lookup and the file tests.
 */
#include "ui/resources.h"

#include <system_error>
#include <vector>

#include <QCoreApplication>

namespace orvanta {

namespace {

const std::filesystem::path MARKER = std::filesystem::path("assets") / "logo.png";
const std::filesystem::path INSTALLED_DATA = std::filesystem::path("share") / "orvanta";

bool is_file(const std::filesystem::path& p) {
    std::error_code ec;
    return std::filesystem::is_regular_file(p, ec);
}

// With a Qt application object, Qt's own answer is used. Before one exists, the /proc/self/exe
// link is read instead. If that read fails, the current working folder stands in.
std::filesystem::path running_program_dir() {
    if (QCoreApplication::instance() != nullptr) {
        return std::filesystem::path(QCoreApplication::applicationDirPath().toStdU16String());
    }
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::current_path(ec) : exe.parent_path();
}

}  // namespace

std::vector<std::filesystem::path> root_candidates(const std::filesystem::path& program_dir) {
    std::error_code ec;
    // weakly_canonical resolves symlinks and ".." for the part of the path that exists. On an
    // error or an empty result, the path is kept as it was given.
    std::filesystem::path dir = std::filesystem::weakly_canonical(program_dir, ec);
    if (ec || dir.empty()) {
        dir = program_dir;
    }
    std::vector<std::filesystem::path> candidates{dir};
    if (dir.has_parent_path() && dir.parent_path() != dir) {
        candidates.push_back(dir.parent_path() / INSTALLED_DATA);
    }
    // Climbs until the root, whose parent is itself. For /opt/app/bin the candidates come out as
    // /opt/app/bin, /opt/app/share/orvanta, /opt/app, /opt, /.
    for (std::filesystem::path d = dir; d.has_parent_path() && d.parent_path() != d;) {
        d = d.parent_path();
        candidates.push_back(d);
    }
    return candidates;
}

std::filesystem::path find_project_root(const std::filesystem::path& program_dir) {
    const auto candidates = root_candidates(program_dir);
    for (const auto& candidate : candidates) {
        if (is_file(candidate / MARKER)) {
            return candidate;
        }
    }
    // The list is never empty, because it always starts with the folder itself.
    return candidates.front();
}

std::filesystem::path project_root() {
    return find_project_root(running_program_dir());
}

std::filesystem::path asset_path(std::string_view relative) {
    return project_root() / std::filesystem::path(std::u8string(relative.begin(), relative.end()));
}

}  // namespace orvanta
