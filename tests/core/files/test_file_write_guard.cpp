#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "core/files/file_write_guard.h"

namespace orvanta {
namespace {

using namespace std::chrono_literals;

// Closing the gate is for good, so the scenario runs in a child process of its own.
void close_while_a_write_runs() {
    std::mutex mutex;
    std::condition_variable changed;
    bool writing = false;
    bool release = false;
    bool finished = false;
    std::thread writer([&] {
        {
            const FileWriteScope scope;
            std::unique_lock lock(mutex);
            writing = true;
            changed.notify_all();
            changed.wait(lock, [&] { return release; });
        }
        std::lock_guard lock(mutex);
        finished = true;
    });
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return writing; });
    }
    // The write is still running: the gate does not close.
    if (stop_file_writes(20ms)) {
        std::_Exit(1);
    }
    {
        std::lock_guard lock(mutex);
        release = true;
        changed.notify_all();
    }
    // Once the write ends the gate closes, and it waited for the write to end.
    if (!stop_file_writes(10s)) {
        std::_Exit(2);
    }
    writer.join();
    std::_Exit(finished ? 0 : 3);
}

TEST(FileWriteGuard, EndingTheProcessWaitsForTheWriteInProgress) {
    EXPECT_EXIT(close_while_a_write_runs(), testing::ExitedWithCode(0), "");
}

TEST(FileWriteGuard, WithoutWritesTheGateClosesAtOnce) {
    EXPECT_EXIT(std::_Exit(stop_file_writes(0ms) ? 0 : 1), testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace orvanta
