/*
 * Checks the platform layer: finding the program's root folder from where the program sits, the
 * logo assets the build copies beside the program, the command that opens a folder on Linux, the
 * existing-folder check and the window icon. Helpers build small file trees in temporary folders
 * and read files back byte for byte. The icon tests share a remembered icon path, so cleanup
 * forgets it and clears the application icon after each test; otherwise a path found in one test
 * would carry into the next.
 */
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include "platform/folder_opener.h"
#include "ui/branding.h"
#include "ui/resources.h"

namespace fs = std::filesystem;
using orvanta::platform::DesktopFolderOpener;
using orvanta::platform::folder_open_command;
namespace branding = orvanta::ui::detail;

namespace {

// Goes through UTF-16 rather than the local 8-bit encoding, so folder names with characters
// outside ASCII come through whole.
fs::path to_path(const QString& s) {
    return fs::path(s.toStdU16String());
}

// Creates any missing parent folders first, then writes one byte; a regular file that exists is
// all the callers need.
void touch(const fs::path& p) {
    fs::create_directories(p.parent_path());
    std::ofstream(p) << "x";
}

// Binary mode keeps line endings untranslated, so a copied file compares equal to its source only
// if every byte matches.
QByteArray read_bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return QByteArray::fromStdString(bytes);
}

}  // namespace

class PlatformTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    // Without this, the icon path cached in one test would be reused in the next, and the
    // application icon set there would still be set.
    void cleanup() {
        branding::forget_icon_path();
        QApplication::setWindowIcon(QIcon());
    }

    void root_is_found_in_source_and_installed_trees();
    void build_places_the_assets_beside_the_program();
    void asset_path_reaches_the_repository_logo();
    void folder_is_opened_by_xdg_open_with_one_absolute_argument();
    void existing_folder_check();
    void icon_is_left_alone_off_windows();
    void icon_is_looked_for_until_found_then_reused();
};

void PlatformTest::root_is_found_in_source_and_installed_trees() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const fs::path base = fs::weakly_canonical(to_path(dir.path()));

    // Each case lists the folders that get assets/logo.png, the folder the program runs from, and
    // the root expected for it, all relative to base.
    const struct {
        const char* name;
        std::vector<fs::path> logos;  // folders that get assets/logo.png
        fs::path program_dir;
        fs::path root;
    } cases[] = {
        {"build folder outside the checkout, with its copy", {"oot"}, "oot", "oot"},
        {"build folder inside the checkout, with its copy",
         {"checkout", "checkout/build"},
         "checkout/build",
         "checkout/build"},
        {"test program deep in a build folder", {"src/build"}, "src/build/tests/ui", "src/build"},
        {"build folder inside the checkout, without a copy", {"old"}, "old/build/tests", "old"},
        {"installed: prefix/bin with prefix/share/orvanta",
         {"prefix/share/orvanta"},
         "prefix/bin",
         "prefix/share/orvanta"},
        {"installed data before the folders above",
         {"prefix2/share/orvanta", "prefix2"},
         "prefix2/bin",
         "prefix2/share/orvanta"},
        {"assets beside the program before installed data",
         {"prefix3/bin", "prefix3/share/orvanta"},
         "prefix3/bin",
         "prefix3/bin"},
        // Only the program's own prefix is an installed layout.
        {"share/orvanta further up is not the program's",
         {"far/share/orvanta"},
         "far/lib/x/bin",
         "far/lib/x/bin"},
        {"nothing anywhere: the program's folder", {}, "empty/bin", "empty/bin"},
    };
    // The trees pile up under one base, so each case starts from its own top folder and no earlier
    // logo can be found by a later case.
    for (const auto& c : cases) {
        for (const auto& folder : c.logos) {
            touch(base / folder / "assets" / "logo.png");
        }
        fs::create_directories(base / c.program_dir);
        QVERIFY2(orvanta::find_project_root(base / c.program_dir) == base / c.root, c.name);
    }

    // The candidates in the order they are tried.
    const fs::path program = base / "p" / "bin";
    // For base/p/bin the order is base/p/bin, then base/p/share/orvanta, then base/p, and so on up
    // to the filesystem root last.
    QCOMPARE(orvanta::root_candidates(program).front(), program);
    QCOMPARE(orvanta::root_candidates(program).at(1), base / "p" / "share" / "orvanta");
    QCOMPARE(orvanta::root_candidates(program).at(2), base / "p");
    QCOMPARE(orvanta::root_candidates(program).back(), fs::path("/"));
}

void PlatformTest::build_places_the_assets_beside_the_program() {
    const fs::path program_dir = fs::path(ORVANTA_PROGRAM_DIR);
    const fs::path sources = fs::path(ORVANTA_SOURCE_ASSETS);
    for (const char* name : {"logo.png", "logo.ico"}) {
        const fs::path copy = program_dir / "assets" / name;
        QVERIFY2(fs::is_regular_file(copy), copy.string().c_str());
        // Compared against the source assets byte for byte, so a stale or altered copy fails.
        QCOMPARE(read_bytes(copy), read_bytes(sources / name));
    }
    // The program finds them there, wherever the build folder is.
    QCOMPARE(orvanta::find_project_root(program_dir), fs::weakly_canonical(program_dir));
}

void PlatformTest::asset_path_reaches_the_repository_logo() {
    // The .ico is expected in the same folder as the .png, so both resolve through the same root.
    const fs::path logo = orvanta::asset_path("assets/logo.png");
    QVERIFY(logo.is_absolute());
    QVERIFY2(fs::is_regular_file(logo), logo.string().c_str());
    QCOMPARE(orvanta::asset_path("assets/logo.ico"), logo.parent_path() / "logo.ico");
}

void PlatformTest::folder_is_opened_by_xdg_open_with_one_absolute_argument() {
#if defined(Q_OS_LINUX)
    // Each path carries characters a shell would act on, or a non-ASCII letter; the expected
    // argument keeps them as they are and as one argument, so no shell is involved in reading
    // them.
    const struct {
        QString path;
        QString argument;
    } cases[] = {
        {QStringLiteral("/out/My Pack; rm -rf ~"), QStringLiteral("/out/My Pack; rm -rf ~")},
        {QStringLiteral("/out/$(id)/`x`"), QStringLiteral("/out/$(id)/`x`")},
        // A relative name that looks like an option is made absolute first.
        {QStringLiteral("--help"), QDir::currentPath() + QStringLiteral("/--help")},
        {QString::fromUtf8("/out/Bilder März"), QString::fromUtf8("/out/Bilder März")},
    };
    for (const auto& c : cases) {
        const auto command = folder_open_command(c.path);
        QCOMPARE(command.program, QStringLiteral("xdg-open"));
        QCOMPARE(command.arguments, QStringList{c.argument});
    }
#else
    QSKIP("Linux command line only");
#endif
}

void PlatformTest::existing_folder_check() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    touch(to_path(dir.path()) / "file.txt");
    DesktopFolderOpener opener;
    // Only a folder passes: a file inside it, a missing name and an empty string are all refused.
    QVERIFY(opener.is_existing_folder(dir.path()));
    QVERIFY(!opener.is_existing_folder(dir.path() + QStringLiteral("/file.txt")));
    QVERIFY(!opener.is_existing_folder(dir.path() + QStringLiteral("/missing")));
    QVERIFY(!opener.is_existing_folder(QString()));
}

void PlatformTest::icon_is_left_alone_off_windows() {
    QTemporaryDir dir;
    const fs::path ico = to_path(dir.path()) / "logo.ico";
    fs::copy_file(orvanta::asset_path("assets/logo.ico"), ico);

    // The icon file exists here, so nothing being set shows that the platform name alone keeps the
    // icon off, and that no path is remembered for later.
    for (const QStringView platform : {u"linux", u"darwin", u"cygwin"}) {
        QWidget window;
        branding::apply_window_icon_for(&window, platform, ico);
        QVERIFY(window.windowIcon().isNull());
        QVERIFY(QApplication::windowIcon().isNull());
        QVERIFY(branding::cached_icon_path().isEmpty());
    }
#if !defined(Q_OS_WIN)
    // On a build for another platform, the call without a platform name also leaves the widget
    // without an icon.
    QWidget window;
    orvanta::ui::apply_window_icon(&window);
    QVERIFY(window.windowIcon().isNull());
#endif
}

void PlatformTest::icon_is_looked_for_until_found_then_reused() {
    QTemporaryDir dir;
    const fs::path ico = to_path(dir.path()) / "logo.ico";

    // The file is not there yet: nothing is set and nothing cached, so the next call looks for it
    // again.
    QWidget first;
    branding::apply_window_icon_for(&first, u"win32", ico);
    QVERIFY(first.windowIcon().isNull());
    QVERIFY(branding::cached_icon_path().isEmpty());

    // Once the file exists, both the widget and the application get the icon, and its path is
    // remembered.
    fs::copy_file(orvanta::asset_path("assets/logo.ico"), ico);
    QWidget second;
    branding::apply_window_icon_for(&second, u"win32", ico);
    QVERIFY(!second.windowIcon().isNull());
    QVERIFY(!QApplication::windowIcon().isNull());
    QCOMPARE(branding::cached_icon_path(), QString::fromStdU16String(ico.u16string()));

    // Once found, the remembered path is used; the one passed in is not looked at again.
    QWidget third;
    branding::apply_window_icon_for(&third, u"win32", to_path(dir.path()) / "elsewhere.ico");
    QCOMPARE(branding::cached_icon_path(), QString::fromStdU16String(ico.u16string()));
    QVERIFY(!third.windowIcon().isNull());
}

QTEST_MAIN(PlatformTest)
#include "test_platform.moc"
