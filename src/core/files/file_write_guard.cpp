#include "core/files/file_write_guard.h"

#include <shared_mutex>

namespace orvanta {

namespace {

// Shared by writers, taken exclusively (and never given back) by stop_file_writes.
std::shared_timed_mutex& write_gate() {
    static std::shared_timed_mutex gate;
    return gate;
}

}  // namespace

FileWriteScope::FileWriteScope() {
    write_gate().lock_shared();
}

FileWriteScope::~FileWriteScope() {
    write_gate().unlock_shared();
}

bool stop_file_writes(std::chrono::milliseconds limit) {
    return write_gate().try_lock_for(limit);
}

}  // namespace orvanta
