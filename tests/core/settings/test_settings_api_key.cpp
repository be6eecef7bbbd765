/*
 * Tests that SettingsService keeps the API key in the credential store and not in settings.json. A
 * save trims the key, hands it to the store and strips any plain api_key member from the file. A
 * plain member found on load is returned and, when non-blank and the store takes it, moved into
 * the store once. When the store is unavailable, a saved key lives only in that service object for
 * the session. The fixture's MemoryCredentialStore shows the result through its key, writes and
 * available fields.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/text/json_text.h"
#include "core/text/text_encoding.h"
#include "test_settings_fixture.h"

namespace orvanta {
namespace {

namespace fs = std::filesystem;
using test::read_bytes;
using test::SettingsTest;
using test::write_bytes;

// True when any file under `folder` holds `needle` anywhere in its bytes.
bool any_file_contains(const fs::path& folder, const std::string& needle) {
    // Walks the folder recursively and compares raw bytes, so a key left in any file under home is
    // found, whatever that file's format.
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file() && read_bytes(entry.path()).find(needle) != std::string::npos) {
            return true;
        }
    }
    return false;
}

// Parses the file as JSON and asks only whether a member named api_key exists, whatever its value.
bool has_api_key_member(const fs::path& file) {
    return loads_json(read_text(file)).contains("api_key");
}

// The first save also drops the plain member and rewrites the file with two-space indentation. The
// second checks that a replacement overwrites the stored key, and the home scan shows neither key
// reached the disk.
TEST_F(SettingsTest, SavedKeyIsTrimmedAndGoesOnlyToTheCredentialStore) {
    put_settings(R"({"api_key": "sk-old", "project_name": "P"})");
    EXPECT_TRUE(settings().save_api_key("  sk-new-key \n"));
    EXPECT_EQ(store.key, "sk-new-key");
    EXPECT_EQ(settings().load_api_key(), "sk-new-key");
    EXPECT_EQ(settings_bytes(), "{\n  \"project_name\": \"P\"\n}");

    EXPECT_TRUE(settings().save_api_key("sk-replaced"));
    EXPECT_EQ(store.key, "sk-replaced");
    EXPECT_EQ(settings().load_api_key(), "sk-replaced");
    EXPECT_FALSE(any_file_contains(home.path(), "sk-new-key"));
    EXPECT_FALSE(any_file_contains(home.path(), "sk-replaced"));
}

// A save that touches only the store must not leave a settings file behind when there was none.
TEST_F(SettingsTest, SavingAKeyDoesNotCreateTheSettingsFile) {
    EXPECT_TRUE(settings().save_api_key("sk-1"));
    EXPECT_FALSE(fs::exists(config_file()));
}

// With a key in both places, the store's key is returned and the store gets no write, so the
// file's member is not moved over it.
TEST_F(SettingsTest, StoredKeyWinsOverAPlainMember) {
    store.key = "sk-in-store";
    put_settings(R"({"api_key": "sk-in-file"})");
    EXPECT_EQ(settings().load_api_key(), "sk-in-store");
    EXPECT_EQ(store.writes, 0);
}

TEST_F(SettingsTest, PlainKeyIsUsedAndMovedIntoTheStoreOnce) {
    struct Case {
        const char* name;
        std::optional<std::string> in_store;
    };
    // An absent entry and an empty entry in the store both count as no stored key, so each case
    // must fall back to the plain member.
    for (const auto& c : std::vector<Case>{{"no entry", std::nullopt}, {"empty entry", ""}}) {
        test::TempFolder other_home;
        MemoryCredentialStore credentials(c.in_store);
        // Copied from the legacy folder at the first start, as an older version left it.
        const fs::path legacy = other_home.path() / ".tessaline" / "settings.json";
        const std::string legacy_text =
            R"({"output_folder": "/o", "api_key": "  sk-legacy  ", "project_name": "P"})";
        fs::create_directories(legacy.parent_path());
        write_bytes(legacy, legacy_text);

        // Built on other_home, so the settings come only from the copied legacy folder and not
        // from the fixture's home.
        SettingsService s(other_home.path(), credentials);
        // The first load returns the member exactly as written, spaces included, while the store
        // receives the trimmed "sk-legacy".
        EXPECT_EQ(s.load_api_key(), "  sk-legacy  ") << c.name;
        EXPECT_EQ(credentials.key, "sk-legacy") << c.name;
        // The new settings file keeps the other members in their order, without api_key.
        EXPECT_EQ(read_bytes(s.config_file()),
                  "{\n  \"output_folder\": \"/o\",\n  \"project_name\": \"P\"\n}")
            << c.name;
        EXPECT_EQ(read_bytes(legacy), legacy_text) << "the legacy file is never changed";

        // The second load reads the trimmed key back from the store, and a write count of 1 shows
        // the move ran only once.
        EXPECT_EQ(s.load_api_key(), "sk-legacy") << c.name;
        EXPECT_EQ(credentials.writes, 1) << c.name;
    }
}

// A key of only spaces is returned as written, but the store gets no write and the member stays in
// the file.
TEST_F(SettingsTest, BlankPlainKeyIsReturnedButNotMoved) {
    put_settings(R"({"api_key": " "})");
    EXPECT_EQ(settings().load_api_key(), " ");
    EXPECT_EQ(store.writes, 0);
    EXPECT_TRUE(has_api_key_member(config_file()));
}

TEST_F(SettingsTest, WithoutACredentialStoreThePlainKeyStaysWhereItIs) {
    // With the memory store marked unavailable, the plain key is returned and the file stays byte
    // for byte, not even reformatted.
    store.available = false;
    put_settings(R"({"api_key": "sk-legacy"})");
    EXPECT_EQ(settings().load_api_key(), "sk-legacy");
    EXPECT_EQ(settings_bytes(), R"({"api_key": "sk-legacy"})");
}

TEST_F(SettingsTest, RefusedPlainKeyMoveKeepsTheMember) {
    put_settings(R"({"api_key": "sk-legacy"})");
    // Reading works but the store will not take the key (a read-only or locked store).
    class ReadOnlyStore final : public CredentialStore {
      public:
        std::optional<std::string> read_key() override { return std::nullopt; }
        void replace_key(const std::string&) override {
            // The move fails here, so the load must still return the plain key, leave the file
            // untouched and keep the key out of stdout.
            throw CredentialStoreError("Credential store unavailable: locked");
        }
    } read_only;
    SettingsService s(home.path(), read_only);
    testing::internal::CaptureStdout();
    EXPECT_EQ(s.load_api_key(), "sk-legacy");
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(settings_bytes(), R"({"api_key": "sk-legacy"})");
    EXPECT_EQ(log.find("sk-legacy"), std::string::npos) << log;
}

// save_api_key returns false when the store cannot take the key. The trimmed key is then held by
// this service object alone, removed from the file and written nowhere on disk.
TEST_F(SettingsTest, WithoutACredentialStoreASavedKeyLivesForTheSessionOnly) {
    store.available = false;
    put_settings(R"({"api_key": "sk-older", "project_name": "P"})");
    auto& s = settings();

    testing::internal::CaptureStdout();
    EXPECT_FALSE(s.save_api_key("  sk-session  "));
    const std::string log = testing::internal::GetCapturedStdout();
    // The failure is reported on stdout with a [Settings] prefix and the word error, but never
    // with the key's text.
    EXPECT_NE(log.find("[Settings]"), std::string::npos) << log;
    EXPECT_NE(log.find("error"), std::string::npos) << log;
    EXPECT_EQ(log.find("sk-session"), std::string::npos) << "the key is never logged: " << log;

    EXPECT_EQ(s.load_api_key(), "sk-session");
    EXPECT_EQ(settings_bytes(), "{\n  \"project_name\": \"P\"\n}");
    EXPECT_FALSE(any_file_contains(home.path(), "sk-session"));

    // A new store object (the next run) knows nothing of it.
    SettingsService next_run(home.path(), store);
    // The same home and the same still-unavailable store give an empty key, so the session copy
    // lives only in s.
    EXPECT_EQ(next_run.load_api_key(), "");

    // Once the store works again the key goes there and the session copy is dropped.
    store.available = true;
    store.key = "sk-stale";
    // With the store back and holding sk-stale, s still prefers its session key until a save
    // succeeds.
    EXPECT_EQ(s.load_api_key(), "sk-session") << "the newer session key wins over the store";
    // A successful save drops the session copy, so a change made straight in the store afterwards
    // is what the next load returns.
    EXPECT_TRUE(s.save_api_key("sk-stored"));
    EXPECT_EQ(store.key, "sk-stored");
    store.key = "sk-changed-elsewhere";
    EXPECT_EQ(s.load_api_key(), "sk-changed-elsewhere");
}

}  // namespace
}  // namespace orvanta
