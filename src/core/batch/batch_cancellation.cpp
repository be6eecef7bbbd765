/*
 * Sets one-way stop and abandon flags atomically, then calls the listener under a mutex so that it
 * cannot be replaced in the middle of a call.
 */
#include "core/batch/batch_cancellation.h"

#include <utility>

namespace orvanta {

void BatchCancellation::stop() {
    _stop = true;
    _notify();
}

void BatchCancellation::abandon() {
    _stop = true;
    _abandon = true;
    _notify();
}

void BatchCancellation::set_listener(std::function<void()> listener) {
    const std::lock_guard lock(_mutex);
    _listener = std::move(listener);
}

void BatchCancellation::_notify() {
    const std::lock_guard lock(_mutex);
    if (_listener) {
        _listener();
    }
}

}  // namespace orvanta
