// Reference images are checked before any request: a file that is missing, unreadable, not a
// PNG, JPEG or WebP image, larger than 20 MB, or a ninth one is refused with a sentence naming
// it; a good one is read and encoded once.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/files/reference_images.h"
#include "core/text/base64.h"
#include "support/temp_folder.h"
#include "support/test_data.h"

namespace orvanta {
namespace {

namespace fs = std::filesystem;

// One call loads both paths, and the results come back in the order the paths were given. Each
// image keeps its raw bytes and their base64 text, both read through a dereference.
TEST(ReferenceImages, GoodFilesAreReadOnceWithTheirKind) {
    test::TempFolder folder;
    const std::string png = test::whole_png(300);
    // A minimal JPEG-shaped file: the leading signature bytes, 100 filler bytes and the closing
    // marker. Only those marks are needed for the kind to be detected.
    const std::string jpeg =
        std::string("\xFF\xD8\xFF\xE0", 4) + std::string(100, 'j') + "\xFF\xD9";
    test::write_bytes(folder / "a.png", png);
    test::write_bytes(folder / "b.jpeg", jpeg);

    const auto loaded = load_reference_images({folder / "a.png", folder / "b.jpeg"});

    ASSERT_TRUE(std::holds_alternative<std::vector<ReferenceImage>>(loaded));
    const auto& images = std::get<std::vector<ReferenceImage>>(loaded);
    ASSERT_EQ(images.size(), 2u);
    EXPECT_EQ(images[0].media_type, "image/png");
    EXPECT_EQ(images[0].extension, ".png");
    EXPECT_EQ(*images[0].bytes, png);
    EXPECT_EQ(images[1].media_type, "image/jpeg");
    // The file is named ".jpeg" but the extension comes back as ".jpg", so the extension follows
    // the detected kind, not the file name.
    EXPECT_EQ(images[1].extension, ".jpg");
    // Decoding the stored base64 must give back exactly the bytes that were written.
    EXPECT_EQ(lenient_base64_decode(*images[1].base64), jpeg);
    EXPECT_EQ(images[1].data_url(), "data:image/jpeg;base64," + *images[1].base64);
}

// Each case loads its own list and must fail with the expected fault. The message must hold both
// the expected phrase and the file name of the last path in the list.
TEST(ReferenceImages, BadInputIsRefusedNamingTheFile) {
    test::TempFolder folder;
    test::write_bytes(folder / "notes.txt", "not an image at all");
    // Unlike a whole_png file, this one must fail the image check.
    test::write_bytes(folder / "cut.png", test::fake_png(200));
    // SVG is an image format, but only PNG, JPEG and WebP pass.
    test::write_bytes(folder / "drawing.svg", R"(<svg xmlns="http://www.w3.org/2000/svg"/>)");
    test::write_bytes(folder / "big.png", test::whole_png(MAX_REFERENCE_BYTES + 1));
    // A directory exists under an image-like name but cannot be read as a file, so it counts as
    // unreadable rather than missing.
    fs::create_directory(folder / "folder.png");
    // Nine copies of one path count as nine images. The expected fault is too_many even though
    // cut.png is not an image, so the count is checked before any file's content.
    std::vector<fs::path> nine(9, folder / "cut.png");

    const struct {
        std::vector<fs::path> files;
        ReferenceFault fault;
        std::string said;
    } cases[] = {
        {{folder / "missing.png"}, ReferenceFault::missing, "not found: "},
        {{folder / "folder.png"}, ReferenceFault::unreadable, "Cannot read the reference image"},
        {{folder / "notes.txt"}, ReferenceFault::not_an_image, "is not a PNG, JPEG or WebP"},
        {{folder / "cut.png"}, ReferenceFault::not_an_image, "is not a PNG, JPEG or WebP"},
        {{folder / "drawing.svg"}, ReferenceFault::not_an_image, "is not a PNG, JPEG or WebP"},
        {{folder / "big.png"}, ReferenceFault::too_large, "is larger than 20 MB"},
        {nine, ReferenceFault::too_many, "At most 8 reference images"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.said);
        const auto loaded = load_reference_images(c.files);
        ASSERT_TRUE(std::holds_alternative<ReferenceProblem>(loaded));
        const auto& problem = std::get<ReferenceProblem>(loaded);
        EXPECT_EQ(problem.fault, c.fault);
        EXPECT_NE(problem.message.find(c.said), std::string::npos) << problem.message;
        EXPECT_NE(problem.message.find(c.files.back().filename().string()), std::string::npos)
            << problem.message;
    }
}

// Lengths 0 to 4 cover every remainder of three, and the last input adds NUL and high-bit bytes.
TEST(Base64, EncodingDecodesBackForEveryTailLength) {
    for (const std::string& bytes :
         {std::string(), std::string("f"), std::string("fo"), std::string("foo"),
          std::string("foob"), std::string("\x00\xff\x10\x80", 4)}) {
        EXPECT_EQ(lenient_base64_decode(base64_encode(bytes)), bytes);
    }
    // Six bytes give eight characters and no padding, five give one "=", and four give two.
    EXPECT_EQ(base64_encode("foobar"), "Zm9vYmFy");
    EXPECT_EQ(base64_encode("fooba"), "Zm9vYmE=");
    EXPECT_EQ(base64_encode("foob"), "Zm9vYg==");
}

}  // namespace
}  // namespace orvanta
