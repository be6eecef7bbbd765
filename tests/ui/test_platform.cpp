#include <fstream>

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include "platform/folder_opener.h"
#include "resources.h"
#include "ui/branding.h"

namespace fs = std::filesystem;
using orvanta::platform::DesktopFolderOpener;
using orvanta::platform::folder_open_command;
namespace branding = orvanta::ui::detail;

namespace {

fs::path to_path(const QString& s) {
    return fs::path(s.toStdU16String());
}

void touch(const fs::path& p) {
    fs::create_directories(p.parent_path());
    std::ofstream(p) << "x";
}

}  // namespace

class PlatformTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void cleanup() {
        branding::forget_icon_path();
        QApplication::setWindowIcon(QIcon());
    }

    void root_is_found_in_source_and_installed_trees();
    void asset_path_reaches_the_repository_logo();
    void folder_is_opened_by_xdg_open_with_one_absolute_argument();
    void existing_folder_check();
    void icon_is_left_alone_off_windows();
    void icon_is_looked_for_until_found_then_reused();
};

void PlatformTest::root_is_found_in_source_and_installed_trees() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const fs::path base = to_path(dir.path());

    // Source tree: the program lives in a build folder below the project root.
    touch(base / "src_tree" / "assets" / "logo.png");
    fs::create_directories(base / "src_tree" / "build" / "tests");
    QCOMPARE(orvanta::find_project_root(base / "src_tree" / "build" / "tests"),
             fs::weakly_canonical(base / "src_tree"));

    // Installed tree: prefix/bin/orvanta with the data under prefix/share/orvanta.
    touch(base / "prefix" / "share" / "orvanta" / "assets" / "logo.png");
    fs::create_directories(base / "prefix" / "bin");
    QCOMPARE(orvanta::find_project_root(base / "prefix" / "bin"),
             fs::weakly_canonical(base / "prefix") / "share" / "orvanta");

    // A folder beside the program that holds the assets itself.
    touch(base / "portable" / "assets" / "logo.png");
    QCOMPARE(orvanta::find_project_root(base / "portable"),
             fs::weakly_canonical(base / "portable"));

    // Nothing anywhere above: the start folder itself.
    fs::create_directories(base / "empty" / "bin");
    const fs::path found = orvanta::find_project_root(base / "empty" / "bin");
    QVERIFY(!fs::exists(found / "assets" / "logo.png"));
}

void PlatformTest::asset_path_reaches_the_repository_logo() {
    const fs::path logo = orvanta::asset_path("assets/logo.png");
    QVERIFY(logo.is_absolute());
    QVERIFY2(fs::is_regular_file(logo), logo.string().c_str());
    QCOMPARE(orvanta::asset_path("assets/logo.ico"), logo.parent_path() / "logo.ico");
}

void PlatformTest::folder_is_opened_by_xdg_open_with_one_absolute_argument() {
#if defined(Q_OS_LINUX)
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
    QVERIFY(opener.is_existing_folder(dir.path()));
    QVERIFY(!opener.is_existing_folder(dir.path() + QStringLiteral("/file.txt")));
    QVERIFY(!opener.is_existing_folder(dir.path() + QStringLiteral("/missing")));
    QVERIFY(!opener.is_existing_folder(QString()));
}

void PlatformTest::icon_is_left_alone_off_windows() {
    QTemporaryDir dir;
    const fs::path ico = to_path(dir.path()) / "logo.ico";
    fs::copy_file(orvanta::asset_path("assets/logo.ico"), ico);

    for (const QStringView platform : {u"linux", u"darwin", u"cygwin"}) {
        QWidget window;
        branding::apply_window_icon_for(&window, platform, ico);
        QVERIFY(window.windowIcon().isNull());
        QVERIFY(QApplication::windowIcon().isNull());
        QVERIFY(branding::cached_icon_path().isEmpty());
    }
#if !defined(Q_OS_WIN)
    QWidget window;
    orvanta::ui::apply_window_icon(&window);
    QVERIFY(window.windowIcon().isNull());
#endif
}

void PlatformTest::icon_is_looked_for_until_found_then_reused() {
    QTemporaryDir dir;
    const fs::path ico = to_path(dir.path()) / "logo.ico";

    QWidget first;
    branding::apply_window_icon_for(&first, u"win32", ico);
    QVERIFY(first.windowIcon().isNull());
    QVERIFY(branding::cached_icon_path().isEmpty());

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
