#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

#include "core/pack/pack_metadata.h"
#include "core/providers/adapters/shared.h"
#include "support/temp_folder.h"
#include "support/test_data.h"

namespace orvanta {
namespace {

namespace fs = std::filesystem;

// Well below what each pack file below writes.
constexpr rlim_t FILE_SIZE_LIMIT = 4096;

// Every file this process writes stops growing at `limit` bytes while the object lives. The
// signal that would end the process is ignored, so the write fails with EFBIG, as it does on a
// full disk.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t limit) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        previous_handler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lowered = saved_;
        lowered.rlim_cur = limit;
        if (setrlimit(RLIMIT_FSIZE, &lowered) != 0) {
            ADD_FAILURE() << "cannot lower the file size limit";
        }
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previous_handler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  private:
    rlimit saved_{};
    void (*previous_handler_)(int) = SIG_DFL;
};

// One way of writing a pack file, with more bytes than FILE_SIZE_LIMIT.
struct PackWrite {
    std::string file;
    std::function<void(const fs::path& pack)> write;
};

const std::vector<PackWrite>& pack_writes() {
    static const std::vector<PackWrite> writes = {
        {"image_001.png",
         [](const fs::path& pack) {
             write_image_bytes(pack / "image_001.png", test::fake_png(64 * 1024));
         }},
        {"prompts.txt",
         [](const fs::path& pack) {
             save_prompts_file(pack, std::vector<std::string>(2000, std::string(40, 'p')));
         }},
        {"metadata.json",
         [](const fs::path& pack) {
             save_metadata_file(pack, PackMetadata::create(std::string(64 * 1024, 'n'), std::tm{},
                                                           "1:1", "None", 1, 1, 1));
         }},
    };
    return writes;
}

std::vector<std::string> entries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// A failed write (full disk, I/O error, file too large) leaves no file cut short under the
// final name, no temporary file, and a file that was there before unchanged.
TEST(PackFileWrites, FailedWriteLeavesNothingCutShort) {
    for (const PackWrite& w : pack_writes()) {
        for (const bool existing : {false, true}) {
            test::TempFolder pack;
            if (existing) {
                test::write_bytes(pack / w.file, "old and complete");
            }
            try {
                const FileSizeLimit limit(FILE_SIZE_LIMIT);
                w.write(pack.path());
                ADD_FAILURE() << w.file << ": the write succeeded";
            } catch (const std::system_error& error) {
                EXPECT_EQ(error.code(), std::errc::file_too_large)
                    << w.file << ": " << error.what();
            }
            EXPECT_EQ(entries(pack.path()),
                      existing ? std::vector<std::string>{w.file} : std::vector<std::string>{})
                << w.file;
            if (existing) {
                EXPECT_EQ(test::read_bytes(pack / w.file), "old and complete") << w.file;
            }
        }
    }
}

[[noreturn]] void end_at_once(int) {
    std::_Exit(7);
}

// The process ends in the middle of the write, before it can clean up: what it leaves is a
// temporary file that no one takes for the pack file itself.
void end_process_while_writing(const PackWrite& w, const fs::path& pack) {
    std::signal(SIGXFSZ, end_at_once);
    rlimit lowered{};
    getrlimit(RLIMIT_FSIZE, &lowered);
    lowered.rlim_cur = FILE_SIZE_LIMIT;
    setrlimit(RLIMIT_FSIZE, &lowered);
    w.write(pack);
    std::_Exit(0);
}

TEST(PackFileWrites, ProcessEndedMidWriteLeavesOnlyATemporaryFile) {
    for (const PackWrite& w : pack_writes()) {
        test::TempFolder pack;
        EXPECT_EXIT(end_process_while_writing(w, pack.path()), testing::ExitedWithCode(7), "")
            << w.file;
        const std::vector<std::string> left = entries(pack.path());
        ASSERT_EQ(left.size(), 1u) << w.file;
        const std::string& temporary = left[0];
        EXPECT_TRUE(temporary.starts_with(w.file + ".") ||
                    temporary.starts_with("." + w.file + "."))
            << temporary;
        EXPECT_TRUE(temporary.ends_with(".tmp")) << temporary;
        // Nothing that counts a pack's images (image_*.png) sees it.
        EXPECT_FALSE(temporary.starts_with("image_")) << temporary;
    }
}

// Packs are the user's documents: new files get the usual permissions, not owner-only, and a
// file written again keeps the permissions it had.
TEST(PackFileWrites, PermissionsAreThoseOfAnOrdinaryFile) {
    const mode_t previous_mask = ::umask(022);
    for (const PackWrite& w : pack_writes()) {
        test::TempFolder pack;
        w.write(pack.path());
        EXPECT_EQ(fs::status(pack / w.file).permissions(), static_cast<fs::perms>(0644)) << w.file;

        fs::permissions(pack / w.file, static_cast<fs::perms>(0640));
        w.write(pack.path());
        EXPECT_EQ(fs::status(pack / w.file).permissions(), static_cast<fs::perms>(0640)) << w.file;
        EXPECT_EQ(entries(pack.path()), std::vector<std::string>{w.file});
    }
    ::umask(previous_mask);
}

}  // namespace
}  // namespace orvanta
