/*
 * Tests image detection three ways: looks_like_image judges a byte start against labelled cases,
 * is_whole_image judges whether bytes also end the way their format ends, and is_whole_image_file
 * applies the same whole-image cases to files written into a temporary folder. whole_cases feeds
 * both the in-memory test and the file test, so any case added there must hold for both.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/files/image_signature.h"
#include "core/text/base64.h"
#include "support/temp_folder.h"
#include "support/test_data.h"

namespace orvanta {
namespace {

namespace fs = std::filesystem;

// The PNG end chunk: a zero length, the type "IEND" and its check bytes. The size 12 is given
// because the text starts with NUL bytes, at which the plain const char* constructor would stop.
const std::string PNG_END("\0\0\0\0IEND\xAE\x42\x60\x82", 12);

// Keeps embedded NUL bytes by taking the size explicitly; the image signatures below contain them.
std::string bytes(const char* text, std::size_t size) {
    return std::string(text, size);
}

// An ISO base media file's start: the "ftyp" box with a major brand and compatible brands.
std::string ftyp(const std::string& major, const std::string& compatible) {
    // The box body is "ftyp", a four-byte major brand, four zero bytes of minor version, then the
    // compatible brands packed four bytes each.
    const std::string body = "ftyp" + major + std::string(4, '\0') + compatible;
    // The box size is big-endian across four bytes, written as three zero bytes and one size byte;
    // for ftyp("avif", "avifmif1miaf") the body is 24 bytes, so the size is 28. "mdat" follows as
    // the start of the next box.
    return bytes("\0\0\0", 3) + static_cast<char>(4 + body.size()) + body + "mdat";
}

// One labelled start of a file and whether looks_like_image must accept it.
struct Start {
    const char* label;
    std::string bytes;
    bool image;
};

// Each format appears with its signature alone, cut one byte short, and with a wrong byte. Markup
// cases check that the root element must be svg itself, reached only past a declaration, comments
// and a document type, and not too far into the text.
std::vector<Start> starts() {
    const std::string svg_body = "<svg xmlns=\"http://www.w3.org/2000/svg\"><rect/></svg>";
    return {
        {"PNG", test::fake_png(64), true},
        {"PNG signature alone", bytes("\x89PNG\r\n\x1a\n", 8), true},
        {"PNG signature cut", bytes("\x89PNG\r\n\x1a", 7), false},
        {"PNG with a wrong byte", bytes("\x89PNG\r\n\x1a\r", 8), false},
        {"JPEG", bytes("\xFF\xD8\xFF\xE0\0\x10JFIF", 10), true},
        {"JPEG signature cut", bytes("\xFF\xD8", 2), false},
        {"WebP", bytes("RIFF\x24\0\0\0WEBPVP8 ", 16), true},
        {"RIFF audio", bytes("RIFF\x24\0\0\0WAVEfmt ", 16), false},
        {"WebP signature cut", bytes("RIFF\x24\0\0\0WEB", 11), false},
        {"GIF87a", "GIF87a\x01\x00", true},
        {"GIF89a", "GIF89a\x01\x00", true},
        {"GIF of no known version", "GIF88a\x01\x00", false},
        {"GIF signature cut", "GIF89", false},
        {"AVIF", ftyp("avif", "avifmif1miaf"), true},
        {"AVIF sequence", ftyp("avis", "avismsf1"), true},
        {"HEIC", ftyp("heic", "mif1heic"), true},
        {"HEIF named by a compatible brand", ftyp("mif1", "mif1heic"), true},
        {"MP4 video", ftyp("isom", "isomiso2mp41"), false},
        {"ftyp cut before its brand",
         bytes("\0\0\0\x18"
               "ftypav",
               10),
         false},
        {"SVG", svg_body, true},
        {"SVG after a byte-order mark and blank lines", "\xEF\xBB\xBF\n  \t" + svg_body, true},
        {"SVG with an XML declaration, a comment and a document type",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- made by hand -->\n"
         "<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\" "
         "\"http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd\">\n" +
             svg_body,
         true},
        {"SVG whose document type has an internal subset",
         "<?xml version=\"1.0\"?><!DOCTYPE svg [<!ENTITY a \"<b>\">]><svg/>", true},
        {"HTML", "<!DOCTYPE html><html><body>Moved</body></html>", false},
        {"HTML holding an SVG", "<html><body>" + svg_body + "</body></html>", false},
        {"XHTML holding an SVG",
         "<?xml version=\"1.0\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\">" + svg_body +
             "</html>",
         false},
        {"XML declaration with the SVG too far on",
         "<?xml version=\"1.0\"?>" + std::string(5000, ' ') + svg_body, false},
        {"XML declaration never closed", "<?xml version=\"1.0\" " + svg_body, false},
        {"an element named like svg", "<svgfont/>", false},
        {"JSON error", R"({"error":{"message":"Rate limit exceeded"}})", false},
        {"plain text", "hello world this is not an image", false},
        // Text that a service sent where Base64 was expected decodes to bytes of no meaning.
        {"Base64-decoded text", lenient_base64_decode("this text is not an image").value(), false},
        {"nothing", "", false},
    };
}

TEST(ImageSignature, TellsImageStartsFromAnythingElse) {
    for (const Start& start : starts()) {
        EXPECT_EQ(looks_like_image(start.bytes), start.image) << start.label;
    }
}

// One labelled file content and whether is_whole_image must accept it as complete.
struct Whole {
    const char* label;
    std::string bytes;
    bool whole;
};

std::vector<Whole> whole_cases() {
    // The JPEG begins with its start and APP0 markers and ends with FF D9. The PNG cases accept
    // 3000 bytes after IEND but refuse 5000, so the end chunk is only looked for near the end.
    const std::string png = test::fake_png(10000) + PNG_END;
    const std::string jpeg = bytes("\xFF\xD8\xFF\xE0", 4) + std::string(6000, 'j') + "\xFF\xD9";
    return {
        {"PNG ending with IEND", png, true},
        {"PNG cut inside IEND", png.substr(0, png.size() - 1), false},
        {"PNG cut before IEND", test::fake_png(10000), false},
        {"PNG signature and IEND alone", test::fake_png(8) + PNG_END, true},
        // Some encoders and tools write a few bytes after the end chunk.
        {"PNG with a byte after IEND", png + "\n", true},
        {"PNG with a block after IEND", png + std::string(3000, '\0'), true},
        {"PNG whose IEND lies far before its end", png + std::string(5000, '\0'), false},
        {"JPEG ending with its end marker", jpeg, true},
        {"JPEG cut short", jpeg.substr(0, jpeg.size() - 1), false},
        {"JPEG with padding after its end marker", jpeg + std::string(16, '\0'), true},
        {"JPEG whose end marker overlaps its start", bytes("\xFF\xD8\xFF\xD9", 4), false},
        {"GIF, judged by its start", "GIF89a\x01\x00\x01\x00", true},
        {"SVG, judged by its start", "<svg/>", true},
        {"text ending like a PNG", "hello" + PNG_END, false},
        {"nothing", "", false},
    };
}

TEST(ImageSignature, WholeImagesEndLikeTheirFormat) {
    for (const Whole& c : whole_cases()) {
        EXPECT_EQ(is_whole_image(c.bytes), c.whole) << c.label;
    }
}

TEST(ImageSignature, FilesAreJudgedByTheirStartAndEnd) {
    test::TempFolder dir;
    int n = 0;
    for (const Whole& c : whole_cases()) {
        // Each case gets its own numbered file, so no case reads bytes left by another.
        const fs::path file = dir / ("case_" + std::to_string(++n));
        test::write_bytes(file, c.bytes);
        EXPECT_EQ(is_whole_image_file(file), c.whole) << c.label;
    }
    // A missing path and a folder named like an image are both refused rather than raising an
    // error.
    EXPECT_FALSE(is_whole_image_file(dir / "missing.png"));
    fs::create_directory(dir / "folder.png");
    EXPECT_FALSE(is_whole_image_file(dir / "folder.png"));
}

}  // namespace
}  // namespace orvanta
