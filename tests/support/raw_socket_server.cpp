/*
 * A loopback TCP listener whose single thread accepts connections one after another and handles
 * each by the fixed `behaviour_`: close it, keep it open and silent, or read a request head, send
 * `bytes_` and close. Silent connections are kept in `open_connections_` under the mutex and
 * closed only by the destructor, after the thread has been joined. `unused_local_port()` reuses
 * the binding helper to obtain a port with no listener.
 */
#include "support/raw_socket_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace orvanta::test {

namespace {

// Binds a listening socket to 127.0.0.1 on a free port.
int bound_socket(int& port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        throw std::runtime_error("socket() failed");
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port zero lets the kernel choose a free port, which getsockname then reports.
    address.sin_port = 0;
    socklen_t length = sizeof(address);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(fd);
        throw std::runtime_error("bind() on 127.0.0.1 failed");
    }
    port = ntohs(address.sin_port);
    return fd;
}

}  // namespace

RawSocketServer::RawSocketServer(Behaviour behaviour, std::string bytes)
    : behaviour_(behaviour), bytes_(std::move(bytes)) {
    listener_ = bound_socket(port_);
    if (::listen(listener_, 16) != 0) {
        ::close(listener_);
        throw std::runtime_error("listen() failed");
    }
    thread_ = std::thread([this] { serve(); });
}

RawSocketServer::~RawSocketServer() {
    // Wakes the blocking accept() with an error.
    ::shutdown(listener_, SHUT_RDWR);
    // The thread is joined before the silent connections are closed, so no new descriptor can be
    // appended while the list is walked.
    thread_.join();
    ::close(listener_);
    const std::lock_guard lock(mutex_);
    for (const int fd : open_connections_) {
        ::close(fd);
    }
}

std::string RawSocketServer::url(const std::string& scheme, const std::string& path) const {
    return scheme + "://127.0.0.1:" + std::to_string(port_) + path;
}

void RawSocketServer::serve() {
    for (;;) {
        const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) {
            return;
        }
        switch (behaviour_) {
            case Behaviour::CloseAtOnce:
                ::close(connection);
                break;
            // Kept open so the client sees neither data nor a close until the server is destroyed.
            case Behaviour::StaySilent: {
                const std::lock_guard lock(mutex_);
                open_connections_.push_back(connection);
                break;
            }
            case Behaviour::SendThenClose: {
                // Read the request head first, so the close is not a reset of unread data.
                char buffer[4096];
                std::string request;
                // Stops at the blank line, or when the peer closes or fails first; the bytes are
                // sent in either case.
                while (request.find("\r\n\r\n") == std::string::npos) {
                    const ssize_t n = ::recv(connection, buffer, sizeof(buffer), 0);
                    if (n <= 0) {
                        break;
                    }
                    request.append(buffer, static_cast<size_t>(n));
                }
                std::size_t sent = 0;
                while (sent < bytes_.size()) {
                    // MSG_NOSIGNAL makes a vanished peer an error return rather than a SIGPIPE; on
                    // that error the rest is dropped and the connection closed.
                    const ssize_t n = ::send(connection, bytes_.data() + sent, bytes_.size() - sent,
                                             MSG_NOSIGNAL);
                    if (n <= 0) {
                        break;
                    }
                    sent += static_cast<std::size_t>(n);
                }
                ::close(connection);
                break;
            }
        }
    }
}

int unused_local_port() {
    int port = 0;
    // Bound but never listened on, then closed, so a connection to this port is refused.
    const int fd = bound_socket(port);
    ::close(fd);
    return port;
}

}  // namespace orvanta::test
