/*
 * Exercises KeychainCredentialStore against a real Secret Service, and SettingsService built on
 * it, in three setups: a working service, no session bus at all, and a keyring process that has
 * been stopped. Every test skips unless ORVANTA_KEYRING_SANDBOX is "1", so the runner script
 * decides which setup is live. A store is built with a bound on how long it waits, plus an
 * optional service and account name. read_key gives nullopt when no entry exists, replace_key
 * overwrites the entry, and each failure throws CredentialStoreError, whose message tells
 * "unavailable", "no answer within" and "still unanswered" apart. SettingsService keeps the key in
 * memory when the store fails, and moves a plain key out of settings.json.
 */
#include <gtest/gtest.h>

#include <signal.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QProcess>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "core/settings/settings.h"
#include "platform/keychain_credential_store.h"
#include "support/temp_folder.h"

namespace orvanta {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Long enough that only a store that never answers reaches it.
constexpr auto GENEROUS = std::chrono::minutes(5);

// The HOME the runner script gives the test process. Searching it checks that no file under it
// holds a key in clear.
fs::path sandbox_home() {
    return fs::path(std::getenv("HOME"));
}

// Every regular file under `folder` whose bytes hold `needle` in clear.
std::vector<fs::path> files_containing(const fs::path& folder, const std::string& needle) {
    // Reads each regular file whole and looks for the bytes, so a key is found wherever it sits in
    // a file.
    std::vector<fs::path> found;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file() &&
            test::read_bytes(entry.path()).find(needle) != std::string::npos) {
            found.push_back(entry.path());
        }
    }
    return found;
}

// What `secret-tool lookup` prints for the given attributes: what a user sees when checking
// the stored key by hand.
std::string secret_tool_lookup(const QString& service, const QString& account) {
    QProcess tool;
    tool.start("secret-tool", {"lookup", "server", service, "user", account, "type", "plaintext"});
    // The callers compare the output exactly, so it must be just the secret with no trailing
    // newline.
    EXPECT_TRUE(tool.waitForFinished(30000));
    return tool.readAllStandardOutput().toStdString();
}

class KeyringTest : public ::testing::Test {
  protected:
    // GTEST_SKIP in SetUp skips the test body, so outside the script these tests report as
    // skipped, not failed.
    void SetUp() override {
        const char* sandbox = std::getenv("ORVANTA_KEYRING_SANDBOX");
        if (sandbox == nullptr || std::string(sandbox) != "1") {
            GTEST_SKIP() << "runs only inside tests/keyring/run_keyring_tests.sh";
        }
    }
};

// ---- a working Secret Service -----------------------------------------------------------

using SecretService = KeyringTest;

TEST_F(SecretService, StoresReplacesAndReadsTheKeyUnderTheDocumentedNames) {
    KeychainCredentialStore store(GENEROUS);
    // A fresh keyring has no entry yet, so the first read is nullopt, not an error.
    EXPECT_EQ(store.read_key(), std::nullopt);

    store.replace_key("sk-or-v1-first-5b1c");
    EXPECT_EQ(store.read_key(), "sk-or-v1-first-5b1c");

    store.replace_key("sk-or-v1-second-9f3e");
    EXPECT_EQ(store.read_key(), "sk-or-v1-second-9f3e");
    // A new store object (the next start of the application) finds the same entry.
    EXPECT_EQ(KeychainCredentialStore(GENEROUS).read_key(), "sk-or-v1-second-9f3e");

    // The default names, service "Orvanta" and account "api_key", are what a user would pass to
    // secret-tool.
    EXPECT_EQ(secret_tool_lookup("Orvanta", "api_key"), "sk-or-v1-second-9f3e");
    EXPECT_TRUE(files_containing(sandbox_home(), "sk-or-v1-first-5b1c").empty());
    EXPECT_TRUE(files_containing(sandbox_home(), "sk-or-v1-second-9f3e").empty());
}

TEST_F(SecretService, KeepsAnyTextExactly) {
    // A service and account of its own keep this test apart from the entries other tests write.
    KeychainCredentialStore store(GENEROUS, "orvanta-test-text", "key");
    for (const std::string key : {"ключ-Schlüssel-鍵-🔑", "with \"quotes\" and \\", "x"}) {
        store.replace_key(key);
        EXPECT_EQ(store.read_key(), key);
    }
}

// Loading moves the plain key into the store and rewrites settings.json without it, indented by
// two spaces. Saving trims the surrounding spaces from the typed key.
TEST_F(SecretService, SettingsStoreMovesAPlainKeyOffTheDisk) {
    test::TempFolder home;
    fs::create_directories(home.path() / ".orvanta");
    test::write_bytes(home.path() / ".orvanta" / "settings.json",
                      R"({"api_key": "sk-plain-7d2a", "project_name": "P"})");
    KeychainCredentialStore store(GENEROUS, "orvanta-test-settings", "api_key");
    SettingsService settings(home.path(), store);

    EXPECT_EQ(settings.load_api_key(), "sk-plain-7d2a");
    EXPECT_EQ(store.read_key(), "sk-plain-7d2a");
    EXPECT_EQ(test::read_bytes(settings.config_file()), "{\n  \"project_name\": \"P\"\n}");

    EXPECT_TRUE(settings.save_api_key("  sk-typed-40c8  "));
    EXPECT_EQ(store.read_key(), "sk-typed-40c8");
    EXPECT_EQ(SettingsService(home.path(), store).load_api_key(), "sk-typed-40c8");
    EXPECT_TRUE(files_containing(sandbox_home(), "sk-plain-7d2a").empty());
    EXPECT_TRUE(files_containing(sandbox_home(), "sk-typed-40c8").empty());
}

// ---- no session bus at all ---------------------------------------------------------------

using NoSessionBus = KeyringTest;

TEST_F(NoSessionBus, EveryOperationReportsUnavailable) {
    // The bound is far away: the store must give up on its own, not by running out of time.
    KeychainCredentialStore store(GENEROUS);
    // Two rounds show the failure repeats and is not turned into a cached answer. "unavailable"
    // without "no answer" separates it from the timeout case.
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            store.read_key();
            ADD_FAILURE() << "read_key answered without a session bus";
        } catch (const CredentialStoreError& error) {
            EXPECT_NE(std::string(error.what()).find("unavailable"), std::string::npos)
                << error.what();
            EXPECT_EQ(std::string(error.what()).find("no answer"), std::string::npos)
                << error.what();
        }
        EXPECT_THROW(store.replace_key("sk-nowhere-1f0b"), CredentialStoreError);
    }
}

// load gives "" and save returns false, yet the next load gives the key. It is kept in memory
// only, and neither home holds it.
TEST_F(NoSessionBus, SettingsStoreKeepsTheKeyForTheSessionOnly) {
    test::TempFolder home;
    KeychainCredentialStore store(GENEROUS);
    SettingsService settings(home.path(), store);
    EXPECT_EQ(settings.load_api_key(), "");
    EXPECT_FALSE(settings.save_api_key("sk-session-c3d1"));
    EXPECT_EQ(settings.load_api_key(), "sk-session-c3d1");
    EXPECT_TRUE(files_containing(sandbox_home(), "sk-session-c3d1").empty());
    EXPECT_TRUE(files_containing(home.path(), "sk-session-c3d1").empty());
}

TEST_F(NoSessionBus, RefusesToWaitOutsideTheUiThread) {
    KeychainCredentialStore store(GENEROUS);
    std::string error;
    // The error text is copied out and checked after join: a call off the UI thread throws instead
    // of waiting.
    std::thread worker([&] {
        try {
            store.read_key();
        } catch (const CredentialStoreError& e) {
            error = e.what();
        }
    });
    worker.join();
    EXPECT_NE(error.find("outside the UI thread"), std::string::npos) << error;
}

// ---- a Secret Service that never answers ---------------------------------------------------

using UnresponsiveStore = KeyringTest;

TEST_F(UnresponsiveStore, GivesUpAfterItsBoundAndRecoversOnceTheStoreAnswers) {
    // The PID of the keyring process the runner script stopped; this test resumes it below.
    const char* stopped = std::getenv("ORVANTA_STOPPED_KEYRING_PID");
    ASSERT_NE(stopped, nullptr);

    KeychainCredentialStore store(300ms);
    test::TempFolder home;
    SettingsService settings(home.path(), store);

    try {
        store.read_key();
        ADD_FAILURE() << "a stopped keyring answered";
    } catch (const CredentialStoreError& error) {
        EXPECT_NE(std::string(error.what()).find("no answer within 300 ms"), std::string::npos)
            << error.what();
    }
    // The first request still blocks the keychain's queue: later ones fail at once.
    try {
        store.replace_key("sk-late-77aa");
        ADD_FAILURE() << "a stopped keyring took a key";
    } catch (const CredentialStoreError& error) {
        EXPECT_NE(std::string(error.what()).find("still unanswered"), std::string::npos)
            << error.what();
    }
    // save_api_key reports false, yet the key is kept for the session.
    EXPECT_FALSE(settings.save_api_key("sk-late-77aa"));
    EXPECT_EQ(settings.load_api_key(), "sk-late-77aa");

    // The keyring wakes up (as after an unlock prompt): the pending request completes and
    // the store can be used again.
    ASSERT_EQ(kill(std::atoi(stopped), SIGCONT), 0);
    std::optional<std::string> read;
    bool answered = false;
    QDeadlineTimer deadline(60000);
    // Each round pumps events for up to 200 ms so the pending reply can arrive, then retries until
    // the store stops throwing or 60 s pass. The earlier replace_key failed at once, so the first
    // answer is nullopt.
    while (!answered && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 200);
        try {
            read = store.read_key();
            answered = true;
        } catch (const CredentialStoreError&) {
        }
    }
    ASSERT_TRUE(answered);
    EXPECT_EQ(read, std::nullopt);
    EXPECT_TRUE(settings.save_api_key("sk-late-77aa"));
    EXPECT_EQ(store.read_key(), "sk-late-77aa");
}

}  // namespace
}  // namespace orvanta
