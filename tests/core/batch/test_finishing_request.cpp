// "Retry failed" sends what the pack was made with: its own reference copies and anchor replace
// whatever the window holds now, and a pack whose copies are gone is refused, not finished
// without them.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/batch/finishing_request.h"
#include "core/pack/pack_metadata.h"
#include "core/pack/pack_references.h"
#include "support/temp_folder.h"
#include "support/test_data.h"

namespace orvanta {
namespace {

namespace fs = std::filesystem;

TEST(FinishingRequest, ThePacksOwnReferencesAndAnchorReplaceTheWindows) {
    test::TempFolder folder;
    const fs::path pack = folder / "Pack_2026-12-17_10-00-00";
    fs::create_directories(pack);
    save_prompts_file(pack, {"p1", "p2"});
    const std::string own = test::whole_png(700);
    test::write_bytes(folder / "own.png", own);
    test::write_bytes(folder / "now.png", test::whole_png(800));
    const auto loaded =
        std::get<std::vector<ReferenceImage>>(load_reference_images({folder / "own.png"}));
    save_pack_references(pack, loaded);
    std::tm made{};
    made.tm_year = 126;
    made.tm_mday = 17;
    PackMetadata record = PackMetadata::create("Stickers", made, "1:1", "None", 2, 2, 1);
    record.reference_images = pack_reference_paths(loaded);
    record.anchor_first = true;
    save_metadata_file(pack, record);

    BatchRequest window;
    window.model = "SDXL";
    window.aspect_ratio = "16:9";
    window.variations = 1;
    window.references = std::get<std::vector<ReferenceImage>>(
        load_reference_images({folder / "now.png", folder / "now.png"}));
    window.anchor_first = false;

    const BatchRequest request = finishing_request(read_saved_pack(pack), window);

    ASSERT_EQ(request.references.size(), 1u);
    EXPECT_EQ(*request.references[0].bytes, own);
    EXPECT_TRUE(request.anchor_first);
    EXPECT_EQ(request.aspect_ratio, "1:1");
    EXPECT_EQ(request.variations, 2);
    EXPECT_EQ(request.model, "SDXL");
    EXPECT_EQ(request.prompts, (std::vector<std::string>{"p1", "p2"}));

    // A pack made without references sends none, whatever the window holds.
    record.reference_images.clear();
    record.anchor_first = false;
    save_metadata_file(pack, record);
    const BatchRequest plain = finishing_request(read_saved_pack(pack), window);
    EXPECT_TRUE(plain.references.empty());
    EXPECT_FALSE(plain.anchor_first);

    // Copies that are gone: refused, never finished without them.
    record.reference_images = pack_reference_paths(loaded);
    save_metadata_file(pack, record);
    fs::remove_all(pack / "references");
    EXPECT_THROW(finishing_request(read_saved_pack(pack), window), PackReadError);
}

}  // namespace
}  // namespace orvanta
