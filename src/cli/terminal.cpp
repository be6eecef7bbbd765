/*
 * Wraps the POSIX terminal and signal calls that main() needs. The key prompt hides what is typed,
 * and its saved terminal settings are shared under a mutex with restore_terminal. A detached
 * background thread receives Ctrl+C through sigwait rather than in a signal handler.
 */
#include "cli/terminal.h"

#include <csignal>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <thread>

#include <pthread.h>
#include <termios.h>
#include <unistd.h>

namespace orvanta::cli {

namespace {

std::mutex terminal_mutex;
std::optional<termios> saved_terminal;

}  // namespace

bool is_terminal(int fd) {
    return ::isatty(fd) == 1;
}

std::optional<std::string> read_secret_line() {
    const bool terminal = is_terminal(STDIN_FILENO);
    if (terminal) {
        termios current{};
        if (::tcgetattr(STDIN_FILENO, &current) == 0) {
            const std::lock_guard lock(terminal_mutex);
            // The settings are saved before echo is turned off so that restore_terminal can put
            // them back. Restoring clears them, so a second restore does nothing.
            saved_terminal = current;
            termios quiet = current;
            quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
            ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
        }
        std::cerr << "API key: " << std::flush;
    }
    std::string line;
    const bool got = static_cast<bool>(std::getline(std::cin, line));
    if (terminal) {
        restore_terminal();
        std::cerr << '\n';
    }
    // A last line without a newline still counts; only end of input with nothing read gives no
    // value.
    if (!got && line.empty()) {
        return std::nullopt;
    }
    return line;
}

void restore_terminal() {
    const std::lock_guard lock(terminal_mutex);
    if (saved_terminal) {
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &*saved_terminal);
        saved_terminal.reset();
    }
}

void route_interrupts(std::function<void(int count)> on_interrupt) {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    // Blocking keeps SIGINT pending for sigwait instead of letting it end the process, and threads
    // created afterwards inherit the mask.
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    std::thread([set, on_interrupt = std::move(on_interrupt)] {
        for (int count = 1;; ++count) {
            int received = 0;
            // If sigwait fails, the thread ends and later Ctrl+C presses go unhandled.
            if (sigwait(&set, &received) != 0) {
                return;
            }
            on_interrupt(count);
        }
    }).detach();
}

}  // namespace orvanta::cli
