#pragma once

// The process's own terminal and signals, for main() only.

#include <functional>
#include <optional>
#include <string>

namespace orvanta::cli {

bool is_terminal(int fd);

// One line from standard input; on a terminal it asks on standard error and does not echo
// what is typed. Nothing at the end of the input.
std::optional<std::string> read_secret_line();

// Blocks SIGINT in the calling thread (call before any other thread starts, so that every
// thread inherits it) and hands each Ctrl+C, numbered from 1, to `on_interrupt` on a thread
// of its own.
void route_interrupts(std::function<void(int count)> on_interrupt);

// Puts the terminal's echo back if read_secret_line turned it off (a Ctrl+C while typing).
void restore_terminal();

}  // namespace orvanta::cli
