/*
 * Checks how typed project names are trimmed and cleaned into folder names, how pack folders are
 * named from a supplied clock with a counter on collisions, how image file names depend on the
 * number of variations, and the exact bytes of prompts.txt and metadata.json. A fixed std::tm is
 * passed wherever a time is needed, so folder names and metadata come out the same on every run.
 */
#include <gtest/gtest.h>

#include "services/file_naming.h"
#include "services/pack_metadata.h"
#include "services/project_service.h"
#include "support/temp_folder.h"
#include "text_encoding.h"

namespace orvanta {
namespace {

namespace fs = std::filesystem;
using test::read_bytes;
using test::TempFolder;

// tm_year counts from 1900 and tm_mon from zero, so month 6 is printed as 07 in the names below.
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
             {"Name. .", "Name. .", "Name. "},
             {"Trip...", "Trip...", "Trip"},
             {"x * y", "x * y", "x  y"},
             {"Café ☕", "Café ☕", "Café ☕"},
         }) {
        EXPECT_EQ(resolve_project_name(c.typed), c.resolved) << c.typed;
        EXPECT_EQ(sanitize_project_folder(c.typed), c.folder) << c.typed;
    }
}

// The folder is <output>/<cleaned name>/Pack_<date>_<time>; a second call in the same second gets
// "_2", and a plain file already named "_3" counts as taken, so the next call gets "_4" and the
// file is untouched.
TEST(PackFolder, NamedByTimeWithCounterOnCollision) {
    TempFolder dir;
    const auto output = dir / "out" / "nested";  // missing parents are created
    const auto first = create_pack_folder(output, "  Summer: Sale  ", fixed_time);
    EXPECT_EQ(first.path, output / "Summer Sale" / "Pack_2025-07-04_09-03-07");
    EXPECT_TRUE(fs::is_directory(first.path));
    EXPECT_EQ(format_time(first.created, "%Y-%m-%d %H:%M:%S"), "2025-07-04 09:03:07");

    EXPECT_EQ(create_pack_folder(output, "Summer Sale", fixed_time).path.filename(),
              "Pack_2025-07-04_09-03-07_2");
    // A plain file takes a name just like a folder does.
    test::write_bytes(output / "Summer Sale" / "Pack_2025-07-04_09-03-07_3", "x");
    EXPECT_EQ(create_pack_folder(output, "Summer Sale", fixed_time).path.filename(),
              "Pack_2025-07-04_09-03-07_4");
    EXPECT_EQ(read_bytes(output / "Summer Sale" / "Pack_2025-07-04_09-03-07_3"), "x");
}

// A plain file standing where the output folder or the project folder should be raises
// filesystem_error, and its content is left as it was.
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

// The zero byte is part of the 7-byte name: the call throws rather than cutting the name to "abc"
// and writing into that existing folder, which stays empty.
TEST(PackFolder, NameWithANulCharacterIsRefusedNotCut) {
    TempFolder dir;
    fs::create_directories(dir / "out" / "abc");
    EXPECT_THROW(create_pack_folder(dir / "out", std::string("abc\0def", 7), fixed_time),
                 fs::filesystem_error);
    EXPECT_TRUE(fs::is_empty(dir / "out" / "abc"));
}

// With zero or one variation the name has only the prompt number, padded to three digits; with two
// or more a two-digit variation number follows. Padding is a minimum width, so 1234 and 1000
// appear in full.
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

// Prompts are joined by a blank line with no final line end. metadata.json is two-space indented
// with keys in a fixed order; quotes and backslashes in the name are escaped, while é is written
// as raw UTF-8.
TEST(PackFiles, PromptsFileAndMetadataExactBytes) {
    TempFolder dir;
    save_prompts_file(dir.path(), {"a", "b", "c"});
    EXPECT_EQ(read_bytes(dir / "prompts.txt"), "a\n\nb\n\nc");

    // The numbers 2, 2 and 4 land in variations, prompt_count and generated_images, and the
    // std::tm is split into separate date and time fields.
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
