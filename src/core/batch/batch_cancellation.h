#pragma once

// A request from outside a running batch to end it early, from any thread: stop() lets no new
// image be requested while those in flight finish and count; abandon() also stops waiting for
// them. Both are one-way.

#include <atomic>
#include <functional>
#include <mutex>

namespace orvanta {

class BatchCancellation {
  public:
    void stop();
    void abandon();
    bool stop_requested() const { return _stop.load(); }
    bool abandon_requested() const { return _abandon.load(); }

    // Called after every stop() and abandon() until replaced; the batch uses it to wake its
    // waiting thread. Empty to remove.
    void set_listener(std::function<void()> listener);

  private:
    void _notify();

    std::atomic<bool> _stop{false};
    std::atomic<bool> _abandon{false};
    std::mutex _mutex;
    std::function<void()> _listener;
};

}  // namespace orvanta
