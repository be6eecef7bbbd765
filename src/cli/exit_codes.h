#pragma once

// What orvanta-cli's exit status tells a script.

namespace orvanta::cli {

inline constexpr int EXIT_ALL_SAVED = 0;
inline constexpr int EXIT_SOME_FAILED = 1;
// No image saved, the key rejected, no key at all, or the service unavailable.
inline constexpr int EXIT_NOTHING_SAVED = 2;
inline constexpr int EXIT_USAGE = 64;
// The prompt file missing, unreadable, not UTF-8 or holding no prompt.
inline constexpr int EXIT_NO_INPUT = 66;
inline constexpr int EXIT_INTERRUPTED = 130;

inline constexpr const char* EXIT_CODES_HELP =
    "Exit codes:\n"
    "  0    every image saved\n"
    "  1    some images failed\n"
    "  2    no image saved, key rejected, no key, or service unavailable\n"
    "  64   bad usage (unknown option, service, model, style, size or variations)\n"
    "  66   prompt file missing, unreadable, not UTF-8 or holding no prompt\n"
    "  130  interrupted (Ctrl+C)\n";

}  // namespace orvanta::cli
