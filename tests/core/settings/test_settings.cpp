/*
 * Checks the settings service against a settings file in a temporary home folder, using the
 * SettingsTest fixture, which writes and reads the raw file bytes. Loads fall back to defaults on
 * a missing, malformed or wrongly typed member, and they never create the file. Each save re-reads
 * the file and rewrites the whole JSON document with two-space indents, keeping unknown members in
 * their order. A legacy file is copied once as text. A failed write or rename leaves the old file
 * and no temporary file, and permissions and symbolic links are kept.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/text/json_text.h"
#include "core/text/text_encoding.h"
#include "test_settings_fixture.h"

namespace orvanta {
namespace {

namespace fs = std::filesystem;
using test::read_bytes;
using test::SettingsTest;
using test::UmaskScope;
using test::write_bytes;

// Sorted names, so the checks against {"settings.json"} also prove that no temporary file was left
// behind.
std::vector<std::string> entries_of(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(SettingsTest, FirstRunCreatesOnlyTheFolderAndGivesDefaults) {
    auto& s = settings();
    // Construction creates the folder only; the file appears on the first save.
    EXPECT_TRUE(fs::is_directory(config_dir()));
    EXPECT_FALSE(fs::exists(config_file()));
    EXPECT_EQ(s.config_dir(), config_dir());
    EXPECT_EQ(s.config_file(), config_file());

    EXPECT_EQ(s.load_output_folder(), "");
    EXPECT_EQ(s.load_project_name(), "");
    EXPECT_EQ(s.load_ai_provider(), "OpenRouter");
    EXPECT_EQ(s.load_ai_model(), "FLUX Dev");
    EXPECT_EQ(s.load_window_geometry(), std::nullopt);
    EXPECT_EQ(s.load_api_key(), "");
    EXPECT_FALSE(fs::exists(config_file())) << "loads never create the file";

    s.save_project_name("Launch");
    // The first save writes only its own member, with two-space indents and no newline at the end.
    EXPECT_EQ(settings_bytes(), "{\n  \"project_name\": \"Launch\"\n}");
}

TEST_F(SettingsTest, EachSaveWritesItsMemberAndLoadsReadItBack) {
    auto& s = settings();
    s.save_output_folder("/data/Bilder/Ærø");
    s.save_project_name("Café");
    s.save_ai_provider("OpenAI");
    s.save_ai_model("GPT-Image-1");
    EXPECT_EQ(s.load_output_folder(), "/data/Bilder/Ærø");
    EXPECT_EQ(s.load_project_name(), "Café");
    EXPECT_EQ(s.load_ai_provider(), "OpenAI");
    EXPECT_EQ(s.load_ai_model(), "GPT-Image-1");
    // Non-ASCII text is written as raw UTF-8, not escaped, and members appear in the order they
    // were first saved.
    EXPECT_EQ(settings_bytes(),
              "{\n"
              "  \"output_folder\": \"/data/Bilder/Ærø\",\n"
              "  \"project_name\": \"Café\",\n"
              "  \"ai_provider\": \"OpenAI\",\n"
              "  \"ai_model\": \"GPT-Image-1\"\n"
              "}");
}

TEST_F(SettingsTest, TrimsTheProjectNameButNotTheOutputFolder) {
    struct Case {
        std::string typed, stored;
    };
    // Trimming removes leading and trailing white space, including U+3000 and U+00A0, keeps inner
    // runs of spaces, and turns a name of only spaces into "".
    for (const auto& c : std::vector<Case>{
             {"  My Pack  ", "My Pack"},
             {"\t\nTabs\r\n", "Tabs"},
             {"\u3000Wide\u00A0", "Wide"},  // ideographic and no-break spaces are white space
             {"in  side", "in  side"},
             {"   ", ""},
         }) {
        settings().save_project_name(c.typed);
        EXPECT_EQ(settings().load_project_name(), c.stored) << c.typed;
    }
    // The output folder is stored exactly as given, spaces included.
    settings().save_output_folder("  /tmp/with spaces  ");
    EXPECT_EQ(settings().load_output_folder(), "  /tmp/with spaces  ");
}

TEST_F(SettingsTest, ProviderAndModelMustMatchTheCatalogueExactly) {
    struct Case {
        const char* stored_provider;  // nullptr: member absent
        const char* stored_model;
        std::string argument;
        std::string provider, model;
    };
    // The provider must match a catalogue name exactly, so "openai" and "OpenAI " fall back to
    // OpenRouter. The model must belong to the provider in the argument (or to the stored provider
    // when the argument is empty); otherwise it falls back to that provider's default. For
    // example, FLUX Dev checked against "OpenAI" becomes GPT Image 2.6 Flare, while an unknown
    // "Midjourney" is checked as OpenRouter and keeps SDXL.
    for (const auto& c : std::vector<Case>{
             {"openai", nullptr, "", "OpenRouter", "FLUX Dev"},
             {"OpenAI ", nullptr, "", "OpenRouter", "FLUX Dev"},
             {"OpenAI", "GPT-Image-1", "", "OpenAI", "GPT-Image-1"},
             {"OpenAI", "SDXL", "", "OpenAI", "GPT Image 2.6 Flare"},
             {"OpenRouter", "GPT-Image-1", "", "OpenRouter", "FLUX Dev"},
             {"OpenRouter", "Recraft V3", "", "OpenRouter", "Recraft V3"},
             {"OpenRouter", "sdxl", "", "OpenRouter", "FLUX Dev"},
             {"OpenRouter", "FLUX Dev", "OpenAI", "OpenRouter", "GPT Image 2.6 Flare"},
             {"OpenAI", "SDXL", "OpenRouter", "OpenAI", "SDXL"},
             {nullptr, "SDXL", "Midjourney", "OpenRouter", "SDXL"},
             {nullptr, "GPT-Image-1", "Midjourney", "OpenRouter", "FLUX Dev"},
         }) {
        // Only the members the case has are written, so an absent member is tested apart from a
        // wrong value.
        Json document = Json::object();
        if (c.stored_provider) {
            document["ai_provider"] = c.stored_provider;
        }
        if (c.stored_model) {
            document["ai_model"] = c.stored_model;
        }
        put_settings(document.dump());
        EXPECT_EQ(settings().load_ai_provider(), c.provider)
            << (c.stored_provider ? c.stored_provider : "(absent)");
        EXPECT_EQ(settings().load_ai_model(c.argument), c.model)
            << (c.stored_model ? c.stored_model : "(absent)") << " for '" << c.argument << "'";
    }
}

TEST_F(SettingsTest, MembersOfAnotherTypeCountAsAbsent) {
    // A number, null, a boolean, an array and an object each count as an absent member, so every
    // load gives its default.
    for (const char* value : {"42", "null", "true", "[\"OpenAI\"]", "{\"a\": \"b\"}"}) {
        const std::string v = value;
        put_settings("{\"output_folder\": " + v + ", \"project_name\": " + v +
                     ", \"ai_provider\": " + v + ", \"ai_model\": " + v +
                     ", \"window_geometry\": " + v + ", \"api_key\": " + v + "}");
        EXPECT_EQ(settings().load_output_folder(), "") << value;
        EXPECT_EQ(settings().load_project_name(), "") << value;
        EXPECT_EQ(settings().load_ai_provider(), "OpenRouter") << value;
        EXPECT_EQ(settings().load_ai_model(), "FLUX Dev") << value;
        EXPECT_EQ(settings().load_window_geometry(), std::nullopt) << value;
        EXPECT_EQ(settings().load_api_key(), "") << value;
    }
    // Checked after all five documents, so none of them caused a write to the store.
    EXPECT_EQ(store.writes, 0) << "a non-string api_key is not a key";
}

TEST_F(SettingsTest, AnUnusableFileIsTheEmptyDocument) {
    struct Case {
        const char* name;
        std::string bytes;
    };
    // A top-level value that is no object, broken or empty JSON, a byte-order mark before valid
    // JSON, and invalid UTF-8 all read as the empty document.
    for (const auto& c : std::vector<Case>{
             {"array", "[{\"project_name\": \"x\"}]"},
             {"string", "\"project_name\""},
             {"null", "null"},
             {"broken JSON", "{\"project_name\": \"x\""},
             {"empty file", ""},
             {"byte-order mark",
              "\xEF\xBB\xBF{\"project_name\": \"x\", \"ai_provider\": \"OpenAI\"}"},
             {"not UTF-8", "{\"project_name\": \"\xFF\xFE\", \"ai_provider\": \"OpenAI\"}"},
         }) {
        put_settings(c.bytes);
        EXPECT_EQ(settings().load_project_name(), "") << c.name;
        EXPECT_EQ(settings().load_ai_provider(), "OpenRouter") << c.name;
        EXPECT_EQ(settings().load_ai_model(), "FLUX Dev") << c.name;
        EXPECT_EQ(settings().load_window_geometry(), std::nullopt) << c.name;

        settings().save_project_name("Fresh");
        // A save after an unusable file drops its old bytes and writes only the new member.
        EXPECT_EQ(settings_bytes(), "{\n  \"project_name\": \"Fresh\"\n}") << c.name;
    }
}

TEST_F(SettingsTest, SavesKeepEveryOtherMemberInItsPlace) {
    put_settings(
        "{\"zeta\": [1, {\"deep\": null}], \"project_name\": \"Old\", "
        "\"theme\": {\"accent\": \"grün\"}, \"output_folder\": \"/out\", \"count\": 2.5}");
    auto& s = settings();
    s.save_project_name("New");
    s.save_ai_model("SDXL");
    s.save_window_geometry(800, 600, 10, 20);
    s.save_output_folder("/other");
    // Existing members keep their places and get new values, and unknown nested members come back
    // unchanged; new members are appended in save order. window_geometry is saved as width,
    // height, x and y, with maximized set to false.
    EXPECT_EQ(settings_bytes(),
              "{\n"
              "  \"zeta\": [\n"
              "    1,\n"
              "    {\n"
              "      \"deep\": null\n"
              "    }\n"
              "  ],\n"
              "  \"project_name\": \"New\",\n"
              "  \"theme\": {\n"
              "    \"accent\": \"grün\"\n"
              "  },\n"
              "  \"output_folder\": \"/other\",\n"
              "  \"count\": 2.5,\n"
              "  \"ai_model\": \"SDXL\",\n"
              "  \"window_geometry\": {\n"
              "    \"width\": 800,\n"
              "    \"height\": 600,\n"
              "    \"x\": 10,\n"
              "    \"y\": 20,\n"
              "    \"maximized\": false\n"
              "  }\n"
              "}");
}

TEST_F(SettingsTest, EveryOperationSeesChangesMadeOutsideMeanwhile) {
    auto& s = settings();
    s.save_project_name("Mine");
    // The file is rewritten from outside after the service's own save.
    put_settings("{\"project_name\": \"Edited\", \"by_hand\": true}");
    EXPECT_EQ(s.load_project_name(), "Edited");
    s.save_output_folder("/x");
    const Json document = loads_json(read_text(config_file()));
    // The save merged into the edited document, keeping by_hand instead of restoring the service's
    // earlier state.
    EXPECT_EQ(document.dump(), R"({"project_name":"Edited","by_hand":true,"output_folder":"/x"})");
}

// ---- legacy import ---------------------------------------------------------------------

TEST_F(SettingsTest, LegacyFileIsCopiedOnceAsTextAndLeftAlone) {
    // Not parsed on the way: even broken JSON is copied; line ends are normalised.
    const std::string legacy = "{\"project_name\": \"From old\",\r\n \"extra\": 1\r\n";
    fs::create_directories(legacy_file().parent_path());
    write_bytes(legacy_file(), legacy);

    { SettingsService first(home.path(), store); }
    // The bytes are copied verbatim except that CRLF becomes LF; the missing closing brace stays.
    EXPECT_EQ(settings_bytes(), "{\"project_name\": \"From old\",\n \"extra\": 1\n");
    // The legacy file itself is never changed.
    EXPECT_EQ(read_bytes(legacy_file()), legacy);

    // Once a settings file exists, later changes to the legacy file are not imported again.
    write_bytes(legacy_file(), "{\"project_name\": \"Changed later\"}");
    put_settings("{\"project_name\": \"Current\"}");
    SettingsService second(home.path(), store);
    EXPECT_EQ(second.load_project_name(), "Current");
    EXPECT_EQ(read_bytes(legacy_file()), "{\"project_name\": \"Changed later\"}");
}

TEST_F(SettingsTest, LegacyFileIsNotCopiedOverAnExistingSettingsFile) {
    fs::create_directories(legacy_file().parent_path());
    write_bytes(legacy_file(), "{\"project_name\": \"Legacy\"}");
    put_settings("{\"project_name\": \"Present\"}");
    EXPECT_EQ(settings().load_project_name(), "Present");
    // The existing file is not even rewritten: its compact bytes remain.
    EXPECT_EQ(settings_bytes(), "{\"project_name\": \"Present\"}");
}

TEST_F(SettingsTest, UnreadableLegacyFileIsSkipped) {
    struct Case {
        const char* name;
        bool as_folder;
        std::string bytes;
    };
    for (const auto& c : std::vector<Case>{
             {"not UTF-8", false, "{\"project_name\": \"\xC3\x28\"}"},
             {"a folder", true, ""},
         }) {
        test::TempFolder other_home;
        // The legacy file lives at .tessaline/settings.json under the home folder.
        const fs::path legacy = other_home.path() / ".tessaline" / "settings.json";
        if (c.as_folder) {
            fs::create_directories(legacy);
        } else {
            fs::create_directories(legacy.parent_path());
            write_bytes(legacy, c.bytes);
        }
        // Invalid UTF-8, or a folder in the file's place, is skipped: the settings folder is still
        // created, but no settings file appears.
        SettingsService s(other_home.path(), store);
        EXPECT_TRUE(fs::is_directory(s.config_dir())) << c.name;
        EXPECT_FALSE(fs::exists(s.config_file())) << c.name;
        EXPECT_EQ(s.load_project_name(), "") << c.name;
    }
}

// ---- default output folder -------------------------------------------------------------

TEST_F(SettingsTest, DefaultOutputFolderIsCreatedButNotSaved) {
    const fs::path expected = home.path() / "Documents" / "Orvanta";
    // The default output folder is Documents/Orvanta under the home folder, and asking for it
    // creates it.
    EXPECT_EQ(SettingsService::default_output_folder(home.path()), expected);
    EXPECT_TRUE(fs::is_directory(expected));
    // A second call finds it in place.
    EXPECT_EQ(settings().default_output_folder(), expected);
    // Creating the default folder saves nothing, so the stored output folder stays "".
    EXPECT_FALSE(fs::exists(config_file()));
    EXPECT_EQ(settings().load_output_folder(), "");
}

// ---- failures --------------------------------------------------------------------------

TEST_F(SettingsTest, FolderThatCannotBeCreatedIsReported) {
    // A plain file where the settings folder should go makes the constructor throw.
    write_bytes(home.path() / ".orvanta", "a file in the way");
    EXPECT_THROW(SettingsService(home.path(), store), fs::filesystem_error);

    // A file named Documents likewise makes creating the default output folder throw.
    write_bytes(home.path() / "Documents", "a file in the way");
    EXPECT_THROW(SettingsService::default_output_folder(home.path()), fs::filesystem_error);
}

// Temporarily caps the size of any file this process writes, as a nearly full disk would.
class FileSizeCap {
  public:
    // Saves the old handler and limit so the destructor can restore them; only the soft limit is
    // lowered.
    explicit FileSizeCap(rlim_t bytes) {
        previous_handler_ = signal(SIGXFSZ, SIG_IGN);  // report EFBIG instead of dying
        getrlimit(RLIMIT_FSIZE, &previous_);
        rlimit capped = previous_;
        capped.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &capped);
    }
    ~FileSizeCap() {
        // The limit is restored before the handler, so no write can go past the cap while SIGXFSZ
        // would kill the process.
        setrlimit(RLIMIT_FSIZE, &previous_);
        signal(SIGXFSZ, previous_handler_);
    }

  private:
    rlimit previous_{};
    sighandler_t previous_handler_;
};

TEST_F(SettingsTest, AFailedWriteLeavesTheOldFileIntact) {
    const std::string old = "{\n  \"project_name\": \"Keep me\",\n  \"other\": 1\n}";
    put_settings(old);
    auto& s = settings();
    {
        // The cap is the old file's size plus 10 bytes; a 500-character name makes the new
        // document larger than that, so writing it fails.
        FileSizeCap cap(old.size() + 10);
        EXPECT_THROW(s.save_project_name(std::string(500, 'x')), std::system_error);
    }
    EXPECT_EQ(settings_bytes(), old);
    EXPECT_EQ(entries_of(config_dir()), std::vector<std::string>{"settings.json"})
        << "the half-written temporary file is removed";
    // The service still reads the old name after the failed save.
    EXPECT_EQ(s.load_project_name(), "Keep me");
}

TEST_F(SettingsTest, AFailedRenameIsReportedAndLeavesNoTemporaryFile) {
    // A folder where the file should be: reading fails (empty document), replacing fails.
    fs::create_directories(config_file() / "inside");
    auto& s = settings();
    EXPECT_EQ(s.load_project_name(), "");
    EXPECT_THROW(s.save_project_name("x"), fs::filesystem_error);
    // The folder and its contents survive the failed save.
    EXPECT_TRUE(fs::is_directory(config_file() / "inside"));
    EXPECT_EQ(entries_of(config_dir()), std::vector<std::string>{"settings.json"});
}

TEST_F(SettingsTest, ReplacingTheFileKeepsItsPermissions) {
    put_settings("{}");
    fs::permissions(config_file(), fs::perms::owner_read | fs::perms::owner_write);
    settings().save_project_name("Private");
    // The replacement file gets the old file's owner-only mode, not the default mode a new file
    // would get.
    EXPECT_EQ(fs::status(config_file()).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(entries_of(config_dir()), std::vector<std::string>{"settings.json"});
}

// Permission bits as a number, so that a failure shows them readably.
unsigned mode_of(const fs::path& path) {
    // Only the permission bits are kept; type bits are masked off.
    return static_cast<unsigned>(fs::status(path).permissions() & fs::perms::all);
}
unsigned mode_of(fs::perms perms) {
    return static_cast<unsigned>(perms);
}

TEST_F(SettingsTest, PermissionsOfTheReplacedFileSurviveEverySave) {
    constexpr auto rw = fs::perms::owner_read | fs::perms::owner_write;
    struct Case {
        const char* name;
        std::optional<fs::perms> before;  // nothing: no settings file yet
        fs::perms after;
    };
    // With umask 022, a new file gets mode 0644 (rw-r--r--); an existing file's mode is copied to
    // its replacement, so even a read-only 0400 file takes the save and stays 0400.
    UmaskScope mask(022);
    for (const auto& c : std::vector<Case>{
             {"new file", std::nullopt, rw | fs::perms::group_read | fs::perms::others_read},
             {"private", rw, rw},
             {"group readable", rw | fs::perms::group_read, rw | fs::perms::group_read},
             {"read-only", fs::perms::owner_read, fs::perms::owner_read},
         }) {
        test::TempFolder other_home;
        SettingsService s(other_home.path(), store);
        if (c.before) {
            write_bytes(s.config_file(), "{\"api_key\": \"sk-kept-in-clear\"}");
            fs::permissions(s.config_file(), *c.before);
        }
        s.save_project_name("P");
        EXPECT_EQ(mode_of(s.config_file()), mode_of(c.after)) << c.name;
        EXPECT_EQ(entries_of(s.config_dir()), std::vector<std::string>{"settings.json"}) << c.name;
    }
}

// The copy takes the legacy file's mode instead of the 0644 that umask 022 would give, and the
// legacy file keeps its own mode.
TEST_F(SettingsTest, LegacyCopyIsNoMoreReadableThanTheLegacyFile) {
    constexpr auto rw = fs::perms::owner_read | fs::perms::owner_write;
    UmaskScope mask(022);
    for (const fs::perms legacy_perms :
         {rw, rw | fs::perms::group_read, rw | fs::perms::group_read | fs::perms::others_read}) {
        test::TempFolder other_home;
        const fs::path legacy = other_home.path() / ".tessaline" / "settings.json";
        fs::create_directories(legacy.parent_path());
        write_bytes(legacy, "{\"api_key\": \"sk-legacy-in-clear\"}");
        fs::permissions(legacy, legacy_perms);

        SettingsService s(other_home.path(), store);
        EXPECT_EQ(read_bytes(s.config_file()), "{\"api_key\": \"sk-legacy-in-clear\"}");
        EXPECT_EQ(mode_of(s.config_file()), mode_of(legacy_perms));
        EXPECT_EQ(mode_of(legacy), mode_of(legacy_perms));
    }
}

TEST_F(SettingsTest, ALinkedSettingsFileStaysALink) {
    const fs::path real = home.path() / "dotfiles" / "orvanta.json";
    fs::create_directories(real.parent_path());
    write_bytes(real, "{\"kept\": 1}");
    fs::create_directories(config_dir());
    fs::create_symlink(real, config_file());

    // The save writes through the link to its target: the link stays a link, the target gets the
    // merged document, and no temporary file is left beside the target.
    settings().save_project_name("Linked");
    EXPECT_TRUE(fs::is_symlink(config_file()));
    EXPECT_EQ(read_bytes(real), "{\n  \"kept\": 1,\n  \"project_name\": \"Linked\"\n}");
    EXPECT_EQ(entries_of(real.parent_path()), std::vector<std::string>{"orvanta.json"});
}

}  // namespace
}  // namespace orvanta
