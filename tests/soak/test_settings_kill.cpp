// A program killed with SIGKILL at random moments while it saves settings, again and again:
// settings.json is always a complete JSON document with every member, because every save
// replaces the file in one rename.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include "core/text/json_text.h"
#include "support/temp_folder.h"
#include "support/test_data.h"

namespace orvanta {
namespace {

namespace fs = std::filesystem;

constexpr int KILLS = 200;

// Starts the saver with its standard output on a pipe; returns its id and the reading end.
std::pair<pid_t, int> start_saver(const fs::path& home) {
    int pipe_fds[2];
    if (::pipe(pipe_fds) != 0) {
        return {-1, -1};
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(pipe_fds[1], STDOUT_FILENO);
        ::close(pipe_fds[0]);
        ::close(pipe_fds[1]);
        ::execl(ORVANTA_SETTINGS_SAVER, ORVANTA_SETTINGS_SAVER, home.c_str(),
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(pipe_fds[1]);
    return {child, pipe_fds[0]};
}

// Reads `count` progress bytes; false when the saver ended first.
bool await_saves(int fd, int count) {
    char buffer[64];
    while (count > 0) {
        const ssize_t n = ::read(fd, buffer, std::min<std::size_t>(sizeof buffer, count));
        if (n <= 0) {
            return false;
        }
        count -= static_cast<int>(n);
    }
    return true;
}

TEST(SettingsKill, SettingsFileIsAlwaysWholeAfterAKillDuringSaves) {
    test::TempFolder home;
    std::mt19937 random(7151);
    std::uniform_int_distribution<int> saves(0, 40);
    // Where inside the next save the kill lands.
    std::uniform_int_distribution<int> extra_microseconds(0, 1500);
    const fs::path file = home.path() / ".orvanta" / "settings.json";

    for (int kill = 0; kill < KILLS; ++kill) {
        const auto [child, fd] = start_saver(home.path());
        ASSERT_GT(child, 0);
        // At least one byte: every member has been saved once.
        const bool running = await_saves(fd, 1 + saves(random));
        std::this_thread::sleep_for(std::chrono::microseconds(extra_microseconds(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        ::close(fd);
        ASSERT_TRUE(running) << "the saver ended by itself, status " << status;
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;

        const std::string text = test::read_bytes(file);
        Json settings;
        ASSERT_NO_THROW(settings = loads_json(text)) << "kill " << kill << ":\n" << text;
        ASSERT_TRUE(settings.is_object()) << text;
        for (const char* member :
             {"output_folder", "project_name", "ai_provider", "ai_model", "window_geometry"}) {
            ASSERT_TRUE(settings.contains(member)) << "kill " << kill << ": no " << member;
        }
        const Json& geometry = settings.at("window_geometry");
        for (const char* member : {"width", "height", "x", "y", "maximized"}) {
            ASSERT_TRUE(geometry.contains(member)) << "kill " << kill << ": no " << member;
        }
    }
}

}  // namespace
}  // namespace orvanta
