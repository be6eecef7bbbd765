#pragma once
// Ending the process while a file is half written would leave an image or metadata file that
// looks saved but is cut short. Writers hold a FileWriteScope for the length of one write;
// whoever ends the process early first calls stop_file_writes, which waits for the writes
// in progress to finish and keeps new ones from starting.

#include <chrono>

namespace orvanta {

class FileWriteScope {
  public:
    // Blocks for good once stop_file_writes has returned: the process is about to end.
    FileWriteScope();
    ~FileWriteScope();

    FileWriteScope(const FileWriteScope&) = delete;
    FileWriteScope& operator=(const FileWriteScope&) = delete;
};

// Waits up to `limit` for every FileWriteScope to end, then lets no new one begin. True when
// no write was left running; false when one was still running after `limit`.
bool stop_file_writes(std::chrono::milliseconds limit);

}  // namespace orvanta
