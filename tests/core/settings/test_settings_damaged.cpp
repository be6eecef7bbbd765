#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "support/log_capture.h"
#include "test_settings_fixture.h"

// A settings file that cannot be used is moved aside by the first save instead of being
// overwritten, and the console says where it went.

namespace orvanta {
namespace {

namespace fs = std::filesystem;
using test::read_bytes;
using test::SettingsTest;
using test::UmaskScope;
using test::write_bytes;

constexpr auto OWNER_RW = fs::perms::owner_read | fs::perms::owner_write;
const std::string ASIDE_NAME = "settings.json.damaged-20261217-051502";

std::tm fixed_time() {
    std::tm time{};
    time.tm_year = 2026 - 1900;
    time.tm_mon = 11;
    time.tm_mday = 17;
    time.tm_hour = 5;
    time.tm_min = 15;
    time.tm_sec = 2;
    return time;
}

unsigned mode_of(const fs::path& path) {
    return static_cast<unsigned>(fs::symlink_status(path).permissions() & fs::perms::all);
}
unsigned mode_of(fs::perms perms) {
    return static_cast<unsigned>(perms);
}

std::vector<std::string> entries_of(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string moved_line(const std::string& reason, const fs::path& aside) {
    return "[Settings] settings.json could not be read (" + reason + "); it was moved to " +
           aside.string() + " and a new one is started.";
}

class DamagedSettingsTest : public SettingsTest {
  protected:
    // Dated with a fixed clock, so the name of the moved file is known.
    SettingsService& dated_settings() {
        if (!service_) {
            service_ = std::make_unique<SettingsService>(home.path(), store, fixed_time);
        }
        return *service_;
    }
    fs::path aside(const std::string& name = ASIDE_NAME) const { return config_dir() / name; }

  private:
    std::unique_ptr<SettingsService> service_;
};

TEST_F(DamagedSettingsTest, TheFirstSaveMovesAnUnusableFileAsideWhole) {
    struct Case {
        const char* name;
        std::string bytes;
        std::string reason;
    };
    UmaskScope mask(022);
    for (const auto& c : std::vector<Case>{
             {"not JSON", "output_folder = /data/packs\n", "not valid JSON"},
             {"truncated JSON", "{\"output_folder\": \"/data\", \"ai_model\": \"SD",
              "not valid JSON"},
             {"empty file", "", "not valid JSON"},
             {"byte-order mark", "\xEF\xBB\xBF{\"ai_provider\": \"OpenAI\"}", "not valid JSON"},
             {"invalid UTF-8", "{\"output_folder\": \"/data/\xFF\xFE\"}", "not UTF-8 text"},
             {"JSON array", "[{\"output_folder\": \"/data\"}]", "not a JSON object"},
             {"JSON string", "\"/data\"", "not a JSON object"},
         }) {
        SCOPED_TRACE(c.name);
        test::TempFolder other_home;
        SettingsService s(other_home.path(), store, fixed_time);
        write_bytes(s.config_file(), c.bytes);
        fs::permissions(s.config_file(), fs::perms::owner_read | fs::perms::owner_write |
                                             fs::perms::group_read | fs::perms::others_read);
        const fs::path moved = s.config_dir() / ASIDE_NAME;

        test::LogCapture log;
        EXPECT_EQ(s.load_output_folder(), "") << "loads still see the empty document";
        EXPECT_FALSE(fs::exists(moved)) << "loads move nothing";
        s.save_project_name("Fresh");
        s.save_ai_provider("OpenAI");

        EXPECT_EQ(entries_of(s.config_dir()),
                  (std::vector<std::string>{"settings.json", ASIDE_NAME}));
        EXPECT_EQ(read_bytes(moved), c.bytes);
        EXPECT_EQ(mode_of(moved), mode_of(OWNER_RW));
        EXPECT_EQ(read_bytes(s.config_file()),
                  "{\n  \"project_name\": \"Fresh\",\n  \"ai_provider\": \"OpenAI\"\n}");
        EXPECT_EQ(log.lines(), std::vector<std::string>{moved_line(c.reason, moved)})
            << "one line, for the first save only";
    }
}

TEST_F(DamagedSettingsTest, AMissingOrUsableFileIsNeverMoved) {
    struct Case {
        const char* name;
        const char* bytes;  // nullptr: no settings file
        std::string after;
    };
    for (const auto& c : std::vector<Case>{
             {"missing", nullptr, "{\n  \"output_folder\": \"/new\"\n}"},
             {"usable", "{\"ai_model\": \"SDXL\", \"by_hand\": [1]}",
              "{\n  \"ai_model\": \"SDXL\",\n  \"by_hand\": [\n    1\n  ],\n"
              "  \"output_folder\": \"/new\"\n}"},
         }) {
        SCOPED_TRACE(c.name);
        test::TempFolder other_home;
        SettingsService s(other_home.path(), store, fixed_time);
        if (c.bytes) {
            write_bytes(s.config_file(), c.bytes);
        }
        test::LogCapture log;
        s.save_output_folder("/new");
        EXPECT_EQ(read_bytes(s.config_file()), c.after);
        EXPECT_EQ(entries_of(s.config_dir()), std::vector<std::string>{"settings.json"});
        EXPECT_EQ(log.text(), "");
    }
}

TEST_F(DamagedSettingsTest, ATakenNameGetsTheNextFreeNumber) {
    put_settings("not JSON");
    write_bytes(aside(), "earlier damage");
    fs::create_directory(aside(ASIDE_NAME + "-2"));

    test::LogCapture log;
    dated_settings().save_project_name("Fresh");
    EXPECT_EQ(read_bytes(aside()), "earlier damage");
    EXPECT_TRUE(fs::is_directory(aside(ASIDE_NAME + "-2")));
    EXPECT_EQ(read_bytes(aside(ASIDE_NAME + "-3")), "not JSON");
    EXPECT_EQ(log.lines(),
              std::vector<std::string>{moved_line("not valid JSON", aside(ASIDE_NAME + "-3"))});
}

// The file a link points to is the user's own, kept elsewhere: the link is moved aside and
// the file is left exactly as it was, content and permissions.
TEST_F(DamagedSettingsTest, ALinkToAnUnusableFileIsMovedAsideAndItsTargetLeftAlone) {
    const fs::path real = home.path() / "dotfiles" / "orvanta.json";
    fs::create_directories(real.parent_path());
    write_bytes(real, "{\"broken\": ");
    fs::permissions(real, OWNER_RW | fs::perms::group_read);
    fs::create_directories(config_dir());
    fs::create_symlink(real, config_file());

    test::LogCapture log;
    dated_settings().save_project_name("Fresh");
    EXPECT_TRUE(fs::is_symlink(aside()));
    EXPECT_EQ(fs::read_symlink(aside()), real);
    EXPECT_EQ(read_bytes(real), "{\"broken\": ");
    EXPECT_EQ(mode_of(real), mode_of(OWNER_RW | fs::perms::group_read));
    EXPECT_FALSE(fs::is_symlink(config_file()));
    EXPECT_EQ(settings_bytes(), "{\n  \"project_name\": \"Fresh\"\n}");
    EXPECT_EQ(log.lines(), std::vector<std::string>{
                               "[Settings] settings.json could not be read (not valid JSON); the "
                               "link (the file it points to is left as it was) was moved to " +
                               aside().string() + " and a new one is started."});
}

// Runs the code under test, for the object's life, as a user that file permissions apply to:
// root reads every file whatever its mode. `owned` is handed to that user first.
class AsUnprivilegedUser {
  public:
    explicit AsUnprivilegedUser(const std::vector<fs::path>& owned) {
        if (geteuid() != 0) {
            return;
        }
        constexpr uid_t NOBODY = 65534;
        for (const auto& path : owned) {
            EXPECT_EQ(lchown(path.c_str(), NOBODY, NOBODY), 0) << path;
        }
        dropped_ = seteuid(NOBODY) == 0;
        EXPECT_TRUE(dropped_);
    }
    ~AsUnprivilegedUser() {
        if (dropped_) {
            EXPECT_EQ(seteuid(0), 0);
        }
    }
    AsUnprivilegedUser(const AsUnprivilegedUser&) = delete;
    AsUnprivilegedUser& operator=(const AsUnprivilegedUser&) = delete;

  private:
    bool dropped_ = false;
};

// No permission to read will not pass by itself; the rename needs none, so the content is
// kept all the same.
TEST_F(DamagedSettingsTest, AFileWithoutReadPermissionIsMovedAside) {
    put_settings("{\"output_folder\": \"/kept\"}");
    fs::permissions(config_file(), fs::perms::none);
    auto& s = dated_settings();

    test::LogCapture log;
    {
        AsUnprivilegedUser user({config_dir(), config_file()});
        EXPECT_EQ(s.load_output_folder(), "");
        s.save_project_name("Fresh");
    }
    EXPECT_EQ(entries_of(config_dir()), (std::vector<std::string>{"settings.json", ASIDE_NAME}));
    EXPECT_EQ(mode_of(aside()), mode_of(OWNER_RW));
    EXPECT_EQ(read_bytes(aside()), "{\"output_folder\": \"/kept\"}");
    EXPECT_EQ(settings_bytes(), "{\n  \"project_name\": \"Fresh\"\n}");
    EXPECT_EQ(log.lines(), std::vector<std::string>{moved_line("permission denied", aside())});
}

// Leaves the process no free file handle for the object's life.
class NoFreeFileHandles {
  public:
    NoFreeFileHandles() {
        getrlimit(RLIMIT_NOFILE, &previous_);
        const int lowest_free = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        ::close(lowest_free);
        rlimit capped = previous_;
        capped.rlim_cur = static_cast<rlim_t>(lowest_free);
        setrlimit(RLIMIT_NOFILE, &capped);
    }
    ~NoFreeFileHandles() { setrlimit(RLIMIT_NOFILE, &previous_); }
    NoFreeFileHandles(const NoFreeFileHandles&) = delete;
    NoFreeFileHandles& operator=(const NoFreeFileHandles&) = delete;

  private:
    rlimit previous_{};
};

// A file that could not be opened for a reason that passes may be perfectly fine: the save
// fails, and the file stays where it is for the next one.
TEST_F(DamagedSettingsTest, AFileThatCannotBeOpenedForNowIsNeitherMovedNorReplaced) {
#if defined(__SANITIZE_ADDRESS__)
    // With every file handle taken, the sanitizers' own runtime cannot look up the thrown
    // exception's type and reports it as broken; the normal build runs this case.
    GTEST_SKIP() << "needs file handles the sanitizer runtime would take";
#endif
    const std::string good = "{\"output_folder\": \"/kept\", \"ai_provider\": \"OpenAI\"}";
    put_settings(good);
    auto& s = dated_settings();

    test::LogCapture log;
    {
        NoFreeFileHandles cap;
        EXPECT_THROW(s.save_project_name("Fresh"), std::system_error);
    }
    EXPECT_EQ(settings_bytes(), good);
    EXPECT_EQ(entries_of(config_dir()), std::vector<std::string>{"settings.json"});
    EXPECT_EQ(log.text(), "");

    s.save_project_name("Fresh");
    EXPECT_EQ(s.load_output_folder(), "/kept");
    EXPECT_EQ(s.load_project_name(), "Fresh");
}

}  // namespace
}  // namespace orvanta
