#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/files/atomic_write.h"
#include "support/log_capture.h"
#include "test_settings_fixture.h"

// Saves of settings.json that were cut short, and what the next start does with their
// temporary files.

namespace orvanta {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::read_bytes;
using test::SettingsTest;
using test::UmaskScope;
using test::write_bytes;

constexpr auto OWNER_RW = fs::perms::owner_read | fs::perms::owner_write;
const std::string HEX32 = "0123456789abcdef0123456789abcdef";

unsigned mode_of(const fs::path& path) {
    return static_cast<unsigned>(fs::symlink_status(path).permissions() & fs::perms::all);
}

// The entries of a folder whose names begin with "settings.json", sorted.
std::vector<std::string> temporaries_in(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with("settings.json")) {
            names.push_back(name);
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

void age(const fs::path& path, std::chrono::seconds by) {
    fs::last_write_time(path, fs::file_time_type::clock::now() - by);
}

enum class Kind { File, Folder, Link };

struct Entry {
    std::string name;
    std::chrono::seconds age;
    Kind kind;
    bool stays;
};

TEST_F(SettingsTest, StartRemovesOnlyOldTemporaryFilesOfInterruptedSaves) {
    const fs::path outside = home.path() / "elsewhere.txt";
    write_bytes(outside, "not ours");
    const std::vector<Entry> entries = {
        {"settings.json." + HEX32 + ".tmp", 120s, Kind::File, false},
        {"settings.json.ffffffffffffffffffffffffffffffff.tmp", 3600s * 24 * 30, Kind::File, false},
        // Young enough to be a save still under way in a running copy.
        {"settings.json.00000000000000000000000000000000.tmp", 0s, Kind::File, true},
        {"settings.json.11111111111111111111111111111111.tmp", 30s, Kind::File, true},
        // Old, but not a name the store gives its temporary files.
        {"settings.json." + HEX32.substr(1) + ".tmp", 120s, Kind::File, true},
        {"settings.json." + HEX32 + "0.tmp", 120s, Kind::File, true},
        {"settings.json.0123456789ABCDEF0123456789ABCDEF.tmp", 120s, Kind::File, true},
        {"settings.json.0123456789abcdeg0123456789abcdef.tmp", 120s, Kind::File, true},
        {"settings.json." + HEX32 + ".tmp.bak", 120s, Kind::File, true},
        {"settings.json." + HEX32 + ".temp", 120s, Kind::File, true},
        {"settings.json.tmp", 120s, Kind::File, true},
        {"settings.json_" + HEX32 + ".tmp", 120s, Kind::File, true},
        {"old-settings.json." + HEX32 + ".tmp", 120s, Kind::File, true},
        {"window.json." + HEX32 + ".tmp", 120s, Kind::File, true},
        // The right name on something the store never creates.
        {"settings.json.22222222222222222222222222222222.tmp", 120s, Kind::Folder, true},
        {"settings.json.33333333333333333333333333333333.tmp", 120s, Kind::Link, true},
    };
    put_settings("{\"project_name\": \"Kept\"}");
    age(config_file(), 120s);
    for (const Entry& e : entries) {
        const fs::path path = config_dir() / e.name;
        switch (e.kind) {
            case Kind::File:
                write_bytes(path, "{\"api_key\": \"sk-old-plain\"}");
                age(path, e.age);
                break;
            case Kind::Folder:
                fs::create_directory(path);
                age(path, e.age);
                break;
            case Kind::Link:
                fs::create_symlink(outside, path);
                age(outside, e.age);
                break;
        }
    }

    test::LogCapture log;
    settings();

    for (const Entry& e : entries) {
        EXPECT_EQ(fs::exists(fs::symlink_status(config_dir() / e.name)), e.stays) << e.name;
    }
    EXPECT_EQ(read_bytes(outside), "not ours");
    EXPECT_EQ(settings_bytes(), "{\"project_name\": \"Kept\"}");
    EXPECT_TRUE(log.has_line("[Settings] Removed 2 temporary file(s) left by interrupted saves"))
        << log.text();
}

TEST_F(SettingsTest, StartWithNothingLeftOverLogsNothing) {
    put_settings("{}");
    test::LogCapture log;
    settings();
    EXPECT_EQ(log.text(), "");
}

TEST_F(SettingsTest, LeftoversBesideALinkedSettingsFileAreRemovedToo) {
    const fs::path real = home.path() / "dotfiles" / "orvanta.json";
    fs::create_directories(real.parent_path());
    write_bytes(real, "{}");
    fs::create_directories(config_dir());
    fs::create_symlink(real, config_file());
    const fs::path old_beside_real = real.parent_path() / ("orvanta.json." + HEX32 + ".tmp");
    const fs::path fresh_beside_real =
        real.parent_path() / "orvanta.json.44444444444444444444444444444444.tmp";
    const fs::path old_beside_link = config_dir() / ("settings.json." + HEX32 + ".tmp");
    const fs::path unrelated = real.parent_path() / ("settings.json." + HEX32 + ".tmp");
    for (const auto& p : {old_beside_real, fresh_beside_real, old_beside_link, unrelated}) {
        write_bytes(p, "{}");
        age(p, p == fresh_beside_real ? 0s : 120s);
    }

    testing::internal::CaptureStdout();
    settings();
    testing::internal::GetCapturedStdout();

    EXPECT_FALSE(fs::exists(old_beside_real));
    EXPECT_FALSE(fs::exists(old_beside_link));
    EXPECT_TRUE(fs::exists(fresh_beside_real));
    EXPECT_TRUE(fs::exists(unrelated)) << "the real file's folder only holds its own leftovers";
    EXPECT_TRUE(fs::is_symlink(config_file()));
    EXPECT_EQ(read_bytes(real), "{}");
}

// Saves a long project name in a process that the system kills once it writes past 100 bytes
// of any file, as a crash in the middle of the write would end it.
void save_and_die_at_byte_100(const SettingsService& store) {
    // With no file-creation mask an ordinarily created file is readable by everyone.
    umask(0);
    signal(SIGXFSZ, SIG_DFL);
    rlimit cap{};
    cap.rlim_cur = cap.rlim_max = 100;
    setrlimit(RLIMIT_FSIZE, &cap);
    store.save_project_name(std::string(4096, 'x'));
    std::exit(0);
}

// The process dies in the middle of writing the new content, as a kill or a crash would end
// it: its temporary file stays, no more readable than settings.json, until a later start
// finds it old enough to belong to no running save.
TEST_F(SettingsTest, ASaveKilledHalfWayLeavesAPrivateFileThatALaterStartRemoves) {
    // A plain fork: the dying copy must use this test's temporary home, not a new one.
    GTEST_FLAG_SET(death_test_style, "fast");
    put_settings("{\"project_name\": \"Before\"}");
    fs::permissions(config_file(), OWNER_RW);
    settings();

    EXPECT_EXIT(save_and_die_at_byte_100(settings()), testing::KilledBySignal(SIGXFSZ), "");

    EXPECT_EQ(settings_bytes(), "{\"project_name\": \"Before\"}");
    const std::vector<std::string> left = temporaries_in(config_dir());
    ASSERT_EQ(left.size(), 2u) << "settings.json and one temporary file";
    const fs::path leftover = config_dir() / left[1];
    EXPECT_EQ(left[0], "settings.json");
    EXPECT_EQ(read_bytes(leftover).size(), 100u) << "cut off in the middle of the content";
    EXPECT_EQ(mode_of(leftover), static_cast<unsigned>(OWNER_RW));

    // A start right after: it may still be a save of a running copy.
    testing::internal::CaptureStdout();
    SettingsService(home.path(), store);
    EXPECT_TRUE(fs::exists(leftover));

    age(leftover, 61s);
    SettingsService(home.path(), store);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(temporaries_in(config_dir()), std::vector<std::string>{"settings.json"});
    EXPECT_EQ(settings().load_project_name(), "Before");
}

TEST(AtomicWrite, TemporaryFileIsOwnerOnlyFromItsCreation) {
    test::TempFolder folder;
    UmaskScope no_mask(0);

    const fs::path created = folder / "settings.json.tmp";
    create_owner_only_file(created);
    EXPECT_EQ(mode_of(created), static_cast<unsigned>(OWNER_RW));
    EXPECT_EQ(read_bytes(created), "");

    // Nothing already there is reused, written through or changed.
    write_bytes(folder / "taken", "someone else's");
    fs::permissions(folder / "taken", fs::perms::all);
    fs::create_symlink(folder / "target", folder / "planted-link");
    for (const char* name : {"taken", "planted-link"}) {
        EXPECT_THROW(create_owner_only_file(folder / name), fs::filesystem_error) << name;
    }
    EXPECT_EQ(read_bytes(folder / "taken"), "someone else's");
    EXPECT_EQ(mode_of(folder / "taken"), 0777u);
    EXPECT_FALSE(fs::exists(folder / "target"));
}

TEST(AtomicWrite, ANewFileGetsTheUsualPermissions) {
    test::TempFolder folder;
    for (const mode_t mask : {022, 077, 0}) {
        UmaskScope scope(mask);
        const fs::path target = folder / ("new-" + std::to_string(mask) + ".json");
        write_text_atomically(target, "{}");
        EXPECT_EQ(mode_of(target), 0666u & ~static_cast<unsigned>(mask)) << mask;
    }
}

}  // namespace
}  // namespace orvanta
