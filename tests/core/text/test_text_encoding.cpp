/*
 * Checks UTF-8 text reading and writing and safe_print. read_text turns CR LF and lone CR into LF,
 * keeps a byte order mark, and tells invalid bytes (DecodingError) apart from missing paths
 * (filesystem_error); write_text writes the bytes unchanged with no mark or final line end.
 * safe_print writes its values joined by spaces with a chosen end to a FILE*, swaps invalid bytes
 * for "?", keeps lines from concurrent threads whole, and returns quietly when the stream's
 * descriptor is gone.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <system_error>
#include <thread>
#include <vector>

#include <unistd.h>

#include "core/text/json_text.h"
#include "core/text/text_encoding.h"
#include "support/temp_folder.h"

namespace orvanta {
namespace {

using test::read_bytes;
using test::TempFolder;
using test::write_bytes;

// The byte order mark is kept, so text read this way still fails in loads_json unless the caller
// strips the mark.
TEST(ReadText, NormalisesLineEndsAndKeepsByteOrderMark) {
    TempFolder dir;
    write_bytes(dir / "a.txt", "a\r\nb\rc");
    EXPECT_EQ(read_text(dir / "a.txt"), "a\nb\nc");

    write_bytes(dir / "bom.txt", "\xEF\xBB\xBF{}");
    const std::string text = read_text(dir / "bom.txt");
    EXPECT_EQ(text, "\xEF\xBB\xBF{}");
    EXPECT_THROW(loads_json(text), JsonSyntaxError);
}

TEST(ReadText, InvalidUtf8IsADecodingErrorNotAFileSystemError) {
    TempFolder dir;
    // A lone Latin-1 byte, an overlong form, an encoded surrogate and a sequence cut off at the
    // end of the file.
    for (const std::string bytes : {"caf\xE9", "\xC0\xAF", "\xED\xA0\x80", "ok\xF0\x9F"}) {
        write_bytes(dir / "bad.txt", bytes);
        try {
            read_text(dir / "bad.txt");
            ADD_FAILURE() << "no error for " << bytes;
        } catch (const std::system_error&) {
            ADD_FAILURE() << "reported as a file-system error";
        } catch (const DecodingError&) {
        }
    }
}

TEST(ReadText, MissingFileOrFolderIsAFileSystemError) {
    TempFolder dir;
    EXPECT_THROW(read_text(dir / "missing.txt"), std::filesystem::filesystem_error);
    // A folder given as the path is a file-system error too, not an empty text.
    EXPECT_THROW(read_text(dir.path()), std::filesystem::filesystem_error);
}

TEST(WriteText, WritesUtf8WithoutByteOrderMarkOrFinalLineEnd) {
    TempFolder dir;
    write_text(dir / "out.txt", "a\nb");
    EXPECT_EQ(read_bytes(dir / "out.txt"), "a\nb");
    write_text(dir / "out.txt", "Café");
    EXPECT_EQ(read_bytes(dir / "out.txt"), "Caf\xC3\xA9");
}

TEST(WriteText, FailuresAreFileSystemErrorsAndInvalidTextTouchesNothing) {
    TempFolder dir;
    EXPECT_THROW(write_text(dir / "missing" / "out.txt", "x"), std::filesystem::filesystem_error);
    write_bytes(dir / "keep.txt", "old");
    // Invalid text raises DecodingError and leaves the existing file's bytes as they were.
    EXPECT_THROW(write_text(dir / "keep.txt", "bad \xFF"), DecodingError);
    EXPECT_EQ(read_bytes(dir / "keep.txt"), "old");
}

// dir_ is declared before file_, so the folder exists when file_ opens log.txt in it; captured()
// flushes the stream first so buffered output reaches the file before it is read.
class SafePrintTest : public ::testing::Test {
  protected:
    std::string captured() {
        std::fflush(file_);
        return read_bytes(dir_ / "log.txt");
    }
    TempFolder dir_;
    std::FILE* file_ = std::fopen((dir_ / "log.txt").c_str(), "wb");
    void TearDown() override { std::fclose(file_); }
};

TEST_F(SafePrintTest, WritesValuesJoinedBySpacesWithTheChosenEnd) {
    PrintOptions options;
    options.file = file_;
    // An empty list still writes the end, a bare line end; "no end" later ends with nothing
    // because end is set to "".
    safe_print({}, options);
    safe_print({"[Pack]", "/tmp/x y"}, options);
    options.end = "";
    options.flush = true;
    safe_print("no end", options);
    EXPECT_EQ(read_bytes(dir_ / "log.txt"), "\n[Pack] /tmp/x y\nno end");
}

TEST_F(SafePrintTest, InvalidBytesBecomeQuestionMarksInsteadOfFailing) {
    PrintOptions options;
    options.file = file_;
    safe_print("bad \xFF\xFE byte, good é", options);
    EXPECT_EQ(captured(), "bad ?? byte, good é\n");
}

// Four threads each print 50 lines of 5000 copies of their own letter; every line read back must
// be 5000 bytes of one letter, 200 lines in all.
TEST_F(SafePrintTest, LinesFromManyThreadsNeverInterleave) {
    PrintOptions options;
    options.file = file_;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            const std::string line(5000, static_cast<char>('a' + t));
            for (int i = 0; i < 50; ++i) {
                safe_print(line, options);
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    const std::string out = captured();
    std::size_t start = 0;
    int lines = 0;
    while (start < out.size()) {
        const std::size_t end = out.find('\n', start);
        ASSERT_NE(end, std::string::npos);
        const std::string line = out.substr(start, end - start);
        ASSERT_EQ(line.size(), 5000u);
        EXPECT_EQ(line.find_first_not_of(line[0]), std::string::npos);
        start = end + 1;
        ++lines;
    }
    EXPECT_EQ(lines, 200);
}

TEST(SafePrint, WithoutAnOpenStreamWritesNothingAndReturns) {
    TempFolder dir;
    std::FILE* file = std::fopen((dir / "gone.txt").c_str(), "wb");
    ASSERT_NE(file, nullptr);
    // The descriptor goes away under the stream, as when a desktop start has no console.
    ::close(fileno(file));
    PrintOptions options;
    options.file = file;
    safe_print("nobody listens", options);
    std::fclose(file);
    EXPECT_EQ(read_bytes(dir / "gone.txt"), "");
}

}  // namespace
}  // namespace orvanta
