// Reading a pack back to finish it: its prompts exactly as they were saved, and where its date,
// time and project name come from when its record is there and when it is not.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "core/pack/file_naming.h"
#include "core/pack/pack_metadata.h"
#include "core/pack/pack_reading.h"
#include "support/temp_folder.h"

namespace orvanta {
namespace {

namespace fs = std::filesystem;

// Each list is saved into a fresh folder and read back, covering one prompt, several, prompts
// holding LF and tab inside, and non-ASCII text. Any change to a prompt's characters, their order
// or their number fails the comparison; front() is valid since no list is empty.
TEST(PackReading, PromptsComeBackExactlyAsTheyWereSaved) {
    const std::vector<std::vector<std::string>> lists{
        {"one"},
        {"a red fox", "a blue bird", "a green frog"},
        {"first line\nsecond line", "indented\n\tcontinuation", "spaces  inside"},
        {"ünïcödé — 🚀", "日本語のプロンプト"},
    };
    for (const auto& prompts : lists) {
        const test::TempFolder pack;
        save_prompts_file(pack.path(), prompts);
        EXPECT_EQ(read_saved_pack(pack.path()).prompts, prompts) << prompts.front();
    }
    // The same file written where lines end in CR LF.
    const test::TempFolder pack;
    // The blank CR LF line splits this into two prompts, and each CR before an LF is dropped, so
    // "first line\r\nsecond line" comes back with plain LF and "next" stands alone.
    test::write_bytes(pack / "prompts.txt", "first line\r\nsecond line\r\n\r\nnext");
    EXPECT_EQ(read_saved_pack(pack.path()).prompts,
              (std::vector<std::string>{"first line\nsecond line", "next"}));
}

// Only "Pack_" with a two-digit-field date and time yields a time, optionally followed by "_" and
// digits. A bare trailing "_", a letter suffix, missing seconds, unpadded fields, month 13,
// another prefix or a plain name yield none.
TEST(PackReading, TheTimeStampOfAPackFolderName) {
    const struct {
        const char* name;
        std::optional<std::string> stamp;
    } cases[] = {
        {"Pack_2024-01-02_03-04-05", "2024-01-02 03:04:05"},
        {"Pack_2024-01-02_03-04-05_2", "2024-01-02 03:04:05"},
        {"Pack_2024-12-31_23-59-59_17", "2024-12-31 23:59:59"},
        {"Pack_2024-01-02_03-04-05_", std::nullopt},
        {"Pack_2024-01-02_03-04-05_x", std::nullopt},
        {"Pack_2024-01-02_03-04", std::nullopt},
        {"Pack_2024-1-2_03-04-05", std::nullopt},
        {"Pack_2024-13-02_03-04-05", std::nullopt},
        {"Bundle_2024-01-02_03-04-05", std::nullopt},
        {"leftovers", std::nullopt},
    };
    for (const auto& c : cases) {
        const std::optional<std::tm> time = time_from_pack_name(c.name);
        // ASSERT ends the test at the first mismatch, so c.stamp is dereferenced below only when
        // both hold a value.
        ASSERT_EQ(time.has_value(), c.stamp.has_value()) << c.name;
        if (time) {
            EXPECT_EQ(format_time(*time, "%Y-%m-%d %H:%M:%S"), *c.stamp) << c.name;
        }
    }
}

// The date comes from the record, else a time stamp in the folder's name, else the folder's
// modification time. The project comes from the record, else from the folder holding the pack, and
// the colon in the recorded "Summer: Sale" tells the two apart.
TEST(PackReading, DateAndProjectComeFromTheRecordThenTheFolders) {
    std::tm recorded{};
    // tm_year counts from 1900 and tm_mon from zero, so these fields give "2020-06-07 08:09:10".
    recorded.tm_year = 2020 - 1900;
    recorded.tm_mon = 5;
    recorded.tm_mday = 7;
    recorded.tm_hour = 8;
    recorded.tm_min = 9;
    recorded.tm_sec = 10;
    // A folder time well away from the others; local time, as the pack's record keeps it.
    const std::time_t modified = 1'300'000'000;
    std::tm modified_local{};
    // localtime_r uses the running process's time zone, so the expected text follows wherever the
    // test runs.
    localtime_r(&modified, &modified_local);

    const struct {
        const char* name;
        const char* folder;
        bool record;
        const char* project;
        std::string created;
    } cases[] = {
        {"the record wins", "Pack_2024-01-02_03-04-05", true, "Summer: Sale",
         "2020-06-07 08:09:10"},
        {"no record: the folder's name", "Pack_2024-01-02_03-04-05_3", false, "Summer Sale",
         "2024-01-02 03:04:05"},
        {"no record, no time stamp: the folder's time", "renamed by hand", false, "Summer Sale",
         format_time(modified_local, "%Y-%m-%d %H:%M:%S")},
    };
    for (const auto& c : cases) {
        const test::TempFolder output;
        const fs::path pack = output / "Summer Sale" / c.folder;
        fs::create_directories(pack);
        save_prompts_file(pack, {"p1"});
        if (c.record) {
            save_metadata_file(
                pack, PackMetadata::create("Summer: Sale", recorded, "1:1", "None", 1, 1, 0));
        }
        // Set after the files are written, since creating files in the folder changes its
        // modification time. Every case gets it, so the first two show it is passed over when a
        // better source exists.
        const utimbuf times{modified, modified};
        ASSERT_EQ(::utime(pack.c_str(), &times), 0);

        // Despite the trailing slash, saved.folder must equal the path without it.
        const SavedPack saved = read_saved_pack(pack.string() + "/");

        EXPECT_EQ(saved.folder, pack) << c.name;
        EXPECT_EQ(saved.project, c.project) << c.name;
        EXPECT_EQ(format_time(saved.created, "%Y-%m-%d %H:%M:%S"), c.created) << c.name;
        EXPECT_EQ(saved.metadata.has_value(), c.record) << c.name;
    }
}

// Returns the text of a PackReadError, or "read" when reading succeeds; any other exception leaves
// the lambda and fails the test.
TEST(PackReading, PackFilesThatAreNoFilesOrTooLargeAreRefusedAtOnce) {
    const auto error_of = [](const fs::path& pack) -> std::string {
        try {
            read_saved_pack(pack);
        } catch (const PackReadError& error) {
            return error.what();
        }
        return "read";
    };
    {
        // A FIFO would wait for a writer for ever: the window's retry worker must not hang.
        const test::TempFolder pack;
        ASSERT_EQ(::mkfifo((pack / "prompts.txt").c_str(), 0600), 0);
        EXPECT_NE(error_of(pack.path()).find("prompts.txt is not a regular file"),
                  std::string::npos)
            << error_of(pack.path());
    }
    {
        const test::TempFolder pack;
        save_prompts_file(pack.path(), {"one"});
        // prompts.txt is valid here, so the error can only come from the directory standing where
        // the record belongs.
        fs::create_directory(pack / "metadata.json");
        EXPECT_NE(error_of(pack.path()).find("metadata.json is not a regular file"),
                  std::string::npos)
            << error_of(pack.path());
    }
    {
        // Read no further than the limit: the file is refused, not loaded whole.
        const test::TempFolder pack;
        save_prompts_file(pack.path(), {"one"});
        // The comma operator creates an empty metadata.json through a temporary stream, then
        // yields its path; resize_file grows it to one byte past MAX_PACK_RECORD_BYTES, the
        // smallest size that must be refused.
        fs::resize_file((std::ofstream(pack / "metadata.json"), pack / "metadata.json"),
                        MAX_PACK_RECORD_BYTES + 1);
        EXPECT_NE(error_of(pack.path()).find("metadata.json is too large"), std::string::npos)
            << error_of(pack.path());
    }
    {
        const test::TempFolder pack;
        std::ofstream(pack / "prompts.txt") << "one";
        // The same bound for the prompts file, one byte over MAX_PACK_PROMPTS_BYTES, here with
        // real text at its start.
        fs::resize_file(pack / "prompts.txt", MAX_PACK_PROMPTS_BYTES + 1);
        EXPECT_NE(error_of(pack.path()).find("prompts.txt is too large"), std::string::npos)
            << error_of(pack.path());
    }
}

}  // namespace
}  // namespace orvanta
