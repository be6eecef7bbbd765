#pragma once

// A peer on 127.0.0.1 (plain HTTP) that reads each request and answers it with a fixed head and
// then filler bytes, far more than any client should take: it stops only after `total` body
// bytes, or when the client goes away.

#include <atomic>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>

namespace orvanta::test {

class FloodServer {
  public:
    enum class Length {
        // The body runs until the connection closes: only counting the bytes can stop it.
        Undeclared,
        // Content-Length names the whole flood up front.
        Declared,
    };

    explicit FloodServer(Length length, std::size_t total = 64 * 1024 * 1024);
    ~FloodServer();
    FloodServer(const FloodServer&) = delete;
    FloodServer& operator=(const FloodServer&) = delete;

    std::string url(const std::string& path = "/") const;
    std::size_t total() const { return total_; }
    // Body bytes handed to the network so far.
    std::size_t sent() const { return sent_; }

  private:
    void serve();
    void answer(int connection);

    Length length_;
    std::size_t total_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<std::size_t> sent_{0};
    std::atomic<bool> stopping_{false};
    std::mutex mutex_;
    int connection_ = -1;
    std::thread thread_;
};

}  // namespace orvanta::test
