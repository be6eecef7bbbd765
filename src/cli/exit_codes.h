#pragma once

// What orvanta-cli's exit status tells a script.

namespace orvanta::cli {

inline constexpr int EXIT_ALL_SAVED = 0;
inline constexpr int EXIT_SOME_FAILED = 1;
// No image saved, the key rejected, no key at all, or the service unavailable.
inline constexpr int EXIT_NOTHING_SAVED = 2;
inline constexpr int EXIT_USAGE = 64;
// The service does not serve the chosen model (unknown, shut down, or no endpoint for it).
inline constexpr int EXIT_MODEL_UNAVAILABLE = 69;
// The prompt file missing, unreadable, not UTF-8 or holding no prompt; for `resume`, the pack's
// prompts.txt or metadata.json unusable.
inline constexpr int EXIT_NO_INPUT = 66;
// The result could not be written to standard output (a closed pipe, a full disk).
inline constexpr int EXIT_RESULT_NOT_WRITTEN = 74;
// Another run is making or finishing the same pack: nothing was requested, trying again later
// may work.
inline constexpr int EXIT_PACK_BUSY = 75;
inline constexpr int EXIT_INTERRUPTED = 130;

inline constexpr const char* EXIT_CODES_HELP =
    "Exit codes:\n"
    "  0    every image saved\n"
    "  1    some images failed, metadata.json could not be written, or the cost limit was\n"
    "       reached\n"
    "  2    no image saved, key rejected, no key, or service unavailable\n"
    "  64   bad usage (unknown option, service, model, style, size or variations; for resume,\n"
    "       a size, style or variations that contradict the pack)\n"
    "  66   prompt file missing, unreadable, not UTF-8 or holding no prompt; for resume,\n"
    "       the pack's prompts.txt or metadata.json missing, unreadable or not matching\n"
    "  69   the service does not serve the model (unknown, shut down, or no endpoint for it)\n"
    "  74   the result could not be written to standard output\n"
    "  75   the pack is being made or finished by another run; try again when it has ended\n"
    "  130  interrupted (Ctrl+C)\n";

}  // namespace orvanta::cli
