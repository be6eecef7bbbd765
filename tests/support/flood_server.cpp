/*
 * A loopback HTTP peer that serves one connection at a time on its own thread: it reads a whole
 * request, then answers with a PNG head and 64 KiB blocks of filler until `total_` body bytes have
 * gone out, the client stops reading, or the server is being destroyed. The destructor raises
 * `stopping_` and shuts down both the listener and the connection that `serve()` publishes under
 * the mutex, which unblocks the thread so it can be joined. `sent_` is never reset, so `total_`
 * bounds the filler sent over all connections together.
 */
#include "support/flood_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace orvanta::test {

namespace {

// The declared body length of a request head, 0 when there is none.
std::size_t content_length(const std::string& head) {
    // Header names are case-insensitive, so the whole head is lowered before searching. The
    // leading "\r\n" makes the match start a header line; the head always begins with the request
    // line, so no header sits at position 0.
    std::string lowered = head;
    std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const std::string name = "\r\ncontent-length:";
    const std::size_t at = lowered.find(name);
    if (at == std::string::npos) {
        return 0;
    }
    // stoul skips the space after the colon and stops at the first non-digit, so
    // "...\r\ncontent-length: 12\r\nhost: x" gives 12.
    return std::stoul(lowered.substr(at + name.size()));
}

bool send_all(int connection, const char* data, std::size_t size) {
    while (size > 0) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of a SIGPIPE
        // that would end the test process.
        const ssize_t n = ::send(connection, data, size, MSG_NOSIGNAL);
        if (n <= 0) {
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

FloodServer::FloodServer(Length length, std::size_t total) : length_(length), total_(total) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The port is left at zero, so bind picks a free port and getsockname reads back which one.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof(address);
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0 ||
        ::listen(listener_, 16) != 0) {
        // The destructor does not run when a constructor throws, so the socket is closed here.
        if (listener_ >= 0) {
            ::close(listener_);
        }
        throw std::runtime_error("The flood server could not listen on 127.0.0.1");
    }
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
}

FloodServer::~FloodServer() {
    // Set before the shutdowns, so a connection accepted after this point is closed without an
    // answer and a running flood loop ends.
    stopping_ = true;
    // Wakes a blocking accept() or send().
    ::shutdown(listener_, SHUT_RDWR);
    {
        // Under the mutex, `connection_` is either the open connection or -1; `serve()` clears it
        // before closing, so an already-closed descriptor is never shut down.
        const std::lock_guard lock(mutex_);
        if (connection_ >= 0) {
            ::shutdown(connection_, SHUT_RDWR);
        }
    }
    thread_.join();
    ::close(listener_);
}

std::string FloodServer::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

void FloodServer::serve() {
    for (;;) {
        // Returns an error once the destructor shuts the listener down, which ends the thread.
        const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) {
            return;
        }
        {
            const std::lock_guard lock(mutex_);
            connection_ = connection;
        }
        if (!stopping_) {
            answer(connection);
        }
        {
            const std::lock_guard lock(mutex_);
            connection_ = -1;
        }
        ::close(connection);
    }
}

void FloodServer::answer(int connection) {
    // The whole request is read first, so closing later is not a reset of unread data.
    std::string request;
    char buffer[4096];
    std::size_t head_end = std::string::npos;
    while ((head_end = request.find("\r\n\r\n")) == std::string::npos) {
        const ssize_t n = ::recv(connection, buffer, sizeof(buffer), 0);
        if (n <= 0) {
            return;
        }
        request.append(buffer, static_cast<std::size_t>(n));
    }
    // The 4 counts the blank line, so a head ending at 100 with Content-Length 20 makes a 124-byte
    // request.
    const std::size_t request_size = head_end + 4 + content_length(request.substr(0, head_end));
    while (request.size() < request_size) {
        const ssize_t n = ::recv(connection, buffer, sizeof(buffer), 0);
        if (n <= 0) {
            return;
        }
        request.append(buffer, static_cast<std::size_t>(n));
    }

    std::string head = "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nConnection: close\r\n";
    if (length_ == Length::Declared) {
        head += "Content-Length: " + std::to_string(total_) + "\r\n";
    }
    head += "\r\n";
    if (!send_all(connection, head.data(), head.size())) {
        return;
    }
    const std::string filler(64 * 1024, 'x');
    // With the default total of 64 MiB this is 1024 blocks; the last block is shortened when the
    // total is not a multiple of 64 KiB.
    while (sent_ < total_ && !stopping_) {
        const std::size_t size = std::min(filler.size(), total_ - sent_);
        if (!send_all(connection, filler.data(), size)) {
            return;
        }
        sent_ += size;
    }
}

}  // namespace orvanta::test
