#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/temp_folder.h"

// The two commands of the README, run from a copy of scripts/ in which the build, run and test
// scripts (and the compiler-cache settings they read) are real, and everything else they call (the
// package check, any further script, cmake, ctest) is a stand-in that only records how it was
// called.

namespace orvanta {
namespace {

namespace fs = std::filesystem;
using Words = std::vector<std::string>;

constexpr const char* RECORDING_STUB = R"(#!/bin/sh
echo "$(basename "$0") $*" >> "$ORVANTA_TEST_CALLS"
)";

// Records its call; a build also leaves a stand-in program that records being started.
constexpr const char* CMAKE_STUB = R"(#!/bin/sh
echo "cmake $*" >> "$ORVANTA_TEST_CALLS"
if [ "$1" = "--build" ]; then
  mkdir -p "$2"
  printf '#!/bin/sh\necho "orvanta $*" >> "$ORVANTA_TEST_CALLS"\n' > "$2/orvanta"
  chmod +x "$2/orvanta"
fi
)";

class ReadmeCommands : public testing::Test {
  protected:
    void SetUp() override {
        fs::create_directories(root_ / "scripts");
        for (const auto& entry : fs::directory_iterator(ORVANTA_SCRIPTS_DIR)) {
            const std::string name = entry.path().filename().string();
            if (!entry.is_regular_file()) {
                continue;
            }
            if (name == "build" || name == "run" || name == "test" || name == "ccache-env") {
                fs::copy_file(entry.path(), root_ / "scripts" / name);
            } else {
                executable(root_ / "scripts" / name, RECORDING_STUB);
            }
        }
        executable(root_ / "scripts" / "test-sanitizers", RECORDING_STUB);
        executable(root_ / "scripts" / "test-fuzz", RECORDING_STUB);
        executable(root_ / "tools" / "cmake", CMAKE_STUB);
        executable(root_ / "tools" / "ctest", RECORDING_STUB);
        // Present, so every configure goes through the compiler cache.
        executable(root_ / "tools" / "ccache", RECORDING_STUB);
    }

    // Runs one script; returns the calls it made, each split into words.
    std::vector<Words> run(const std::string& script) {
        const fs::path calls = root_ / "calls.log";
        const std::string command = "ORVANTA_TEST_CALLS='" + calls.string() + "' PATH='" +
                                    (root_ / "tools").string() + "':\"$PATH\" '" +
                                    (root_ / "scripts" / script).string() + "' > '" +
                                    (root_ / "output.log").string() + "' 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << test::read_bytes(root_ / "output.log");
        std::vector<Words> result;
        std::istringstream lines(fs::exists(calls) ? test::read_bytes(calls) : "");
        for (std::string line; std::getline(lines, line);) {
            std::istringstream words(line);
            Words call;
            for (std::string word; words >> word;) {
                call.push_back(word);
            }
            result.push_back(call);
        }
        return result;
    }

    std::string build_dir() const { return (root_ / "build").string(); }
    Words configure_call() const {
        return {"cmake",
                "-S",
                root_.string(),
                "-B",
                build_dir(),
                "-G",
                "Ninja",
                "-DCMAKE_BUILD_TYPE=RelWithDebInfo",
                "-DCMAKE_CXX_COMPILER_LAUNCHER=ccache",
                "-DCMAKE_C_COMPILER_LAUNCHER=ccache"};
    }

    static void executable(const fs::path& path, const char* text) {
        fs::create_directories(path.parent_path());
        test::write_bytes(path, text);
        fs::permissions(path, fs::perms::owner_all, fs::perm_options::add);
    }

    test::TempFolder temp_;
    const fs::path root_ = fs::weakly_canonical(temp_.path()) / "checkout";
};

// "-jN" is whatever the machine has; the rest must match word for word.
Words without_job_count(Words call) {
    std::erase_if(call, [](const std::string& w) { return w.starts_with("-j"); });
    return call;
}

TEST_F(ReadmeCommands, RunBuildsOnlyTheApplicationThenStartsIt) {
    const auto calls = run("run");
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0], Words{"setup-deps"});
    EXPECT_EQ(calls[1], configure_call());
    EXPECT_EQ(without_job_count(calls[2]),
              (Words{"cmake", "--build", build_dir(), "--target", "orvanta"}));
    EXPECT_EQ(calls[3], Words{"orvanta"}) << "started without arguments";
}

TEST_F(ReadmeCommands, TestBuildsEverythingThenRunsTheWholeSuite) {
    const auto calls = run("test");
    ASSERT_GE(calls.size(), 4u);
    EXPECT_EQ(calls[0], Words{"setup-deps"});
    EXPECT_EQ(calls[1], configure_call());
    EXPECT_EQ(without_job_count(calls[2]), (Words{"cmake", "--build", build_dir()}))
        << "every target: the application, the tests and the benchmarks";
    // The soak runs are left to the sanitizer stage, which runs them once.
    EXPECT_EQ(without_job_count(calls[3]), (Words{"ctest", "--output-on-failure", "-LE", "soak"}));
    // Whatever else the command runs afterwards, it builds build/ only once.
    for (std::size_t i = 3; i < calls.size(); ++i) {
        EXPECT_NE(without_job_count(calls[i]), (Words{"cmake", "--build", build_dir()}));
        EXPECT_NE(calls[i], Words{"orvanta"});
    }
    // The sanitizer build and the fuzz runs follow the suite, in that order.
    ASSERT_EQ(calls.size(), 6u);
    EXPECT_EQ(calls[4], Words{"test-sanitizers"});
    EXPECT_EQ(calls[5], Words{"test-fuzz"});
}

}  // namespace
}  // namespace orvanta
