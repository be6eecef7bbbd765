#pragma once

// A bare TCP listener on 127.0.0.1 for peers that misbehave below HTTP: a connection closed at
// once, one that is accepted and never spoken to (which also stalls a TLS handshake), or one that
// receives fixed bytes and is closed.

#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace orvanta::test {

class RawSocketServer {
  public:
    enum class Behaviour { CloseAtOnce, StaySilent, SendThenClose };

    explicit RawSocketServer(Behaviour behaviour, std::string bytes = {});
    ~RawSocketServer();
    RawSocketServer(const RawSocketServer&) = delete;
    RawSocketServer& operator=(const RawSocketServer&) = delete;

    int port() const { return port_; }
    std::string url(const std::string& scheme, const std::string& path = "/") const;

  private:
    void serve();

    Behaviour behaviour_;
    std::string bytes_;
    int listener_ = -1;
    int port_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    std::vector<int> open_connections_;
};

// A port on 127.0.0.1 that nothing listens on (a connection to it is refused).
int unused_local_port();

}  // namespace orvanta::test
