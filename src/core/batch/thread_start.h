#pragma once

// How a batch starts its threads. The system can refuse a thread (EAGAIN when a process or user
// limit is reached); std::thread then throws std::system_error, which the callers turn into a
// clear end of the batch. Tests pass a starter that refuses, to check exactly that.

#include <functional>
#include <thread>

namespace orvanta {

using ThreadStarter = std::function<std::thread(std::function<void()> body)>;

// `starter` when set, otherwise a plain std::thread.
inline std::thread start_thread(const ThreadStarter& starter, std::function<void()> body) {
    if (starter) {
        return starter(std::move(body));
    }
    return std::thread(std::move(body));
}

}  // namespace orvanta
