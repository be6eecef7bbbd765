/*
 * Checks the naming rules of a pack: how a typed project name is resolved and turned into a folder
 * name, how pack folders are named from a clock with a numbered suffix on collision, how image
 * files are named, and the exact bytes of the prompts and metadata files. The clock is passed to
 * create_pack_folder as a function, so tests can fix the time and can also run code between the
 * clock read and the folder claim. Each test works inside its own TempFolder.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "core/pack/file_naming.h"
#include "core/pack/pack_metadata.h"
#include "core/pack/project_service.h"
#include "support/temp_folder.h"

namespace orvanta {
namespace {

namespace fs = std::filesystem;
using test::read_bytes;
using test::TempFolder;

// tm_year counts from 1900 and tm_mon from zero, so this is 2025-07-04 09:03:07, the stamp in
// every expected Pack_ name below.
std::tm fixed_time() {
    std::tm t{};
    t.tm_year = 2025 - 1900;
    t.tm_mon = 6;
    t.tm_mday = 4;
    t.tm_hour = 9;
    t.tm_min = 3;
    t.tm_sec = 7;
    return t;
}

TEST(ProjectNames, ResolveAndSanitise) {
    struct Case {
        std::string typed, resolved, folder;
    };
    for (const auto& c : std::vector<Case>{
             {"", "Untitled Project", "Untitled Project"},
             {"   \u00A0", "Untitled Project", "Untitled Project"},
             {"  Summer: Sale  ", "Summer: Sale", "Summer Sale"},
             {"a/b\\c", "a/b\\c", "abc"},
             {"...", "...", "Untitled Project"},
             {"???", "???", "Untitled Project"},
             {"<>:\"/\\|?*", "<>:\"/\\|?*", "Untitled Project"},
             {"Trip...", "Trip...", "Trip"},
             {"x * y", "x * y", "x  y"},
             {"Café ☕", "Café ☕", "Café ☕"},
         }) {
        EXPECT_EQ(resolve_project_name(c.typed), c.resolved) << c.typed;
        EXPECT_EQ(sanitize_project_folder(c.typed), c.folder) << c.typed;
    }
}

// Names that some file system refuses or silently changes become names that all of them keep.
TEST(ProjectNames, FolderNamesEveryFileSystemTakes) {
    // Exactly the 100 code point limit, so it passes unchanged.
    const std::string hundred_a(100, 'a');
    // Each é is two bytes in UTF-8, so the cases built on this show the limit counts code points
    // and never splits a character.
    const std::string ninety_nine_e_acute = [] {
        std::string s;
        for (int i = 0; i < 99; ++i) {
            s += "é";
        }
        return s;
    }();
    struct Case {
        std::string typed, folder;
    };
    // The cases fix the order of steps. For 98 a's plus " .x" (101 code points), the cut to 100
    // leaves a trailing " ." that is then trimmed, so trimming runs after the cut. For "CON." plus
    // 96 x's (100 code points), the added underscore counts toward the limit, so the extension
    // loses one x. For "CON", 200 spaces and "x", the cut and trim leave "CON", which is then
    // marked as a device name.
    for (const auto& c : std::vector<Case>{
             // Control characters and DEL go; the rest of the name stays together.
             {std::string("abc\0def", 7), "abcdef"},
             {"a\tb\x01"
              "c\x1f\x7f",
              "abc"},
             {"Line one\nLine two", "Line oneLine two"},
             {"\x01\x02", "Untitled Project"},
             // Dots and spaces at the end, in any mix, after everything else.
             {"Name. .", "Name"},
             {"Trip . . .", "Trip"},
             {"Name.\x01 ", "Name"},
             {". . .", "Untitled Project"},
             {"Dots. in. the. middle", "Dots. in. the. middle"},
             // At most 100 code points, cut between characters.
             {hundred_a, hundred_a},
             {hundred_a + "b", hundred_a},
             {ninety_nine_e_acute + "éé", ninety_nine_e_acute + "é"},
             {std::string(98, 'a') + " .x", std::string(98, 'a')},
             // Windows device names, with or without an extension, in any letter case.
             {"CON", "CON_"},
             {"con.txt", "con_.txt"},
             {"Lpt3.x", "Lpt3_.x"},
             {"nul", "nul_"},
             {"Aux.", "Aux_"},
             {"PRN.tar.gz", "PRN_.tar.gz"},
             {"com1", "com1_"},
             {"COM9.a", "COM9_.a"},
             {"LPT1", "LPT1_"},
             {"CON .txt", "CON_ .txt"},
             {"CON" + std::string(200, ' ') + "x", "CON_"},
             {"CON." + std::string(96, 'x'), "CON_." + std::string(95, 'x')},
             {"CONSOLE", "CONSOLE"},
             {"COM0", "COM0"},
             {"COM10", "COM10"},
             {"LPT", "LPT"},
             {"My CON", "My CON"},
             {"x.CON", "x.CON"},
         }) {
        EXPECT_EQ(sanitize_project_folder(c.typed), c.folder) << c.typed;
    }
}

// The pack folder is output / sanitised project / Pack_ plus the clock's time. On a clash the
// suffix counts up from _2, skipping any existing entry, whether file or folder. The returned
// created time is the one the clock gave.
TEST(PackFolder, NamedByTimeWithCounterOnCollision) {
    TempFolder dir;
    const auto output = dir / "out" / "nested";  // missing parents are created
    const auto first = create_pack_folder(output, "  Summer: Sale  ", fixed_time);
    EXPECT_EQ(first.path, output / "Summer Sale" / "Pack_2025-07-04_09-03-07");
    EXPECT_TRUE(fs::is_directory(first.path));
    EXPECT_EQ(format_time(first.created, "%Y-%m-%d %H:%M:%S"), "2025-07-04 09:03:07");

    // The first folder still exists, so the same second gets _2.
    EXPECT_EQ(create_pack_folder(output, "Summer Sale", fixed_time).path.filename(),
              "Pack_2025-07-04_09-03-07_2");
    // A plain file takes a name just like a folder does.
    test::write_bytes(output / "Summer Sale" / "Pack_2025-07-04_09-03-07_3", "x");
    // _3 is taken by a plain file, so the next free number is _4, and that file is left as it was.
    EXPECT_EQ(create_pack_folder(output, "Summer Sale", fixed_time).path.filename(),
              "Pack_2025-07-04_09-03-07_4");
    EXPECT_EQ(read_bytes(output / "Summer Sale" / "Pack_2025-07-04_09-03-07_3"), "x");
}

// A plain file standing where the output folder or the project folder must be is not skipped like
// a pack name. It makes the call throw filesystem_error and is left unchanged.
TEST(PackFolder, PlainFilesInTheWayAreFileSystemErrors) {
    TempFolder dir;
    test::write_bytes(dir / "taken", "keep");
    EXPECT_THROW(create_pack_folder(dir / "taken", "P", fixed_time), fs::filesystem_error);
    fs::create_directory(dir / "out");
    test::write_bytes(dir / "out" / "P", "keep");
    EXPECT_THROW(create_pack_folder(dir / "out", "P", fixed_time), fs::filesystem_error);
    EXPECT_EQ(read_bytes(dir / "taken"), "keep");
    EXPECT_EQ(read_bytes(dir / "out" / "P"), "keep");
}

// The operating system would cut the name at the NUL and use another project's folder.
TEST(PackFolder, NameWithANulCharacterIsNotCut) {
    // "abc" exists beforehand; it staying empty shows the NUL was dropped from the name rather
    // than ending the path there.
    TempFolder dir;
    fs::create_directories(dir / "out" / "abc");
    const auto pack = create_pack_folder(dir / "out", std::string("abc\0def", 7), fixed_time);
    EXPECT_EQ(pack.path, dir / "out" / "abcdef" / "Pack_2025-07-04_09-03-07");
    EXPECT_TRUE(fs::is_empty(dir / "out" / "abc"));
}

// Runs of one project that read the same second all race for the same names; each must end
// with a folder of its own instead of failing because another run took the name first.
TEST(PackFolder, RunsStartingTogetherEachGetTheirOwnFolder) {
    // The eight runs must end with the base name and _2 to _8, each exactly once; both lists are
    // sorted so they can be compared.
    constexpr int RUNS = 8;
    std::vector<std::string> expected{"Pack_2025-07-04_09-03-07"};
    for (int n = 2; n <= RUNS; ++n) {
        expected.push_back("Pack_2025-07-04_09-03-07_" + std::to_string(n));
    }
    std::sort(expected.begin(), expected.end());
    // One race rarely shows a lost claim; a few rounds make it near certain.
    for (int round = 0; round < 20; ++round) {
        TempFolder dir;
        // Every call of the clock waits until all RUNS threads have reached it, so all of them
        // start claiming the same base name at the same moment.
        std::latch all_read_the_clock(RUNS);
        const LocalClock clock = [&] {
            all_read_the_clock.arrive_and_wait();
            return fixed_time();
        };
        std::vector<std::string> names(RUNS);
        std::vector<std::thread> runs;
        for (int i = 0; i < RUNS; ++i) {
            runs.emplace_back([&, i] {
                try {
                    // A failure is stored as its message, so it shows up in the list mismatch
                    // instead of ending the thread with an exception.
                    names[i] =
                        create_pack_folder(dir.path(), "Demo", clock).path.filename().string();
                } catch (const fs::filesystem_error& error) {
                    names[i] = error.what();
                }
            });
        }
        for (auto& run : runs) {
            run.join();
        }
        std::sort(names.begin(), names.end());
        ASSERT_EQ(names, expected) << "round " << round;
    }
}

// The clock itself takes the base name (as a folder) and _2 (as a file), so both are taken after
// the time was read; creation must still skip them and land on _3.
TEST(PackFolder, NameTakenAfterTheClockWasReadIsSkipped) {
    TempFolder dir;
    const fs::path project = dir / "Demo";
    const LocalClock clock = [&] {
        fs::create_directories(project / "Pack_2025-07-04_09-03-07");
        test::write_bytes(project / "Pack_2025-07-04_09-03-07_2", "x");
        return fixed_time();
    };
    EXPECT_EQ(create_pack_folder(dir.path(), "Demo", clock).path,
              project / "Pack_2025-07-04_09-03-07_3");
    EXPECT_EQ(read_bytes(project / "Pack_2025-07-04_09-03-07_2"), "x");
}

// The prompt number is padded to three digits and grows past 999. The two-digit variation suffix
// appears only when there is more than one variation, and 0 variations names files like 1.
TEST(ImageNames, DependOnTheNumberOfVariations) {
    struct Case {
        int prompt, variation, variations;
        std::string name;
    };
    for (const auto& c : std::vector<Case>{{1, 1, 1, "image_001.png"},
                                           {2, 1, 1, "image_002.png"},
                                           {1234, 1, 1, "image_1234.png"},
                                           {1, 1, 0, "image_001.png"},
                                           {1, 1, 2, "image_001_01.png"},
                                           {1, 2, 2, "image_001_02.png"},
                                           {12, 8, 8, "image_012_08.png"},
                                           {1000, 8, 8, "image_1000_08.png"}}) {
        EXPECT_EQ(variation_image_path("pack", c.prompt, c.variation, c.variations),
                  fs::path("pack") / c.name);
    }
}

// Prompts are joined by a blank line with no final newline. The metadata is JSON with two-space
// indent, a fixed key order, escaped quotes and backslashes, é written as is, date and time taken
// from the tm, and no final newline.
TEST(PackFiles, PromptsFileAndMetadataExactBytes) {
    TempFolder dir;
    save_prompts_file(dir.path(), {"a", "b", "c"});
    EXPECT_EQ(read_bytes(dir / "prompts.txt"), "a\n\nb\n\nc");

    save_metadata_file(dir.path(), PackMetadata::create("Summer: Sale \"a\\b\" é", fixed_time(),
                                                        "16:9", "Cinematic", 2, 2, 4));
    EXPECT_EQ(read_bytes(dir / "metadata.json"),
              "{\n"
              "  \"project_name\": \"Summer: Sale \\\"a\\\\b\\\" é\",\n"
              "  \"date\": \"2025-07-04\",\n"
              "  \"time\": \"09:03:07\",\n"
              "  \"image_size\": \"16:9\",\n"
              "  \"style\": \"Cinematic\",\n"
              "  \"variations\": 2,\n"
              "  \"prompt_count\": 2,\n"
              "  \"generated_images\": 4\n"
              "}");
}

}  // namespace
}  // namespace orvanta
