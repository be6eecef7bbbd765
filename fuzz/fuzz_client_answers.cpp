// Both clients end to end on any answer: the first byte picks the client (OpenRouter's images
// endpoint, its chat endpoint, OpenAI), the next two the status, the rest is the raw body that
// a local server sends back. A call returns image bytes or throws one of the client's error
// kinds; an answer with an error status never gives an image, and no answer gives an empty one.
//
// Addresses in an answer are followed by the client (image downloads). So that a fuzzed
// address never leaves the machine, this program resolves no name but the loopback ones and
// connects nowhere but to the loopback address (connect and getaddrinfo replaced below).

#include <arpa/inet.h>
#include <dlfcn.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "core/net/http_client.h"
#include "core/providers/exceptions.h"
#include "core/providers/openai_service.h"
#include "core/providers/openrouter_service.h"
#include "fuzz_support.h"

namespace {

bool is_loopback(const sockaddr* address) {
    if (address == nullptr) {
        return false;
    }
    if (address->sa_family == AF_INET) {
        const auto* in = reinterpret_cast<const sockaddr_in*>(address);
        return (ntohl(in->sin_addr.s_addr) >> 24) == 127;
    }
    if (address->sa_family == AF_INET6) {
        const auto* in6 = reinterpret_cast<const sockaddr_in6*>(address);
        return IN6_IS_ADDR_LOOPBACK(&in6->sin6_addr);
    }
    return address->sa_family == AF_UNIX;
}

bool is_loopback_name(const char* node) {
    if (node == nullptr) {
        return true;
    }
    const std::string_view name(node);
    return name == "localhost" || name == "::1" || name.starts_with("127.");
}

}  // namespace

extern "C" int connect(int fd, const sockaddr* address, socklen_t length) {
    using Connect = int (*)(int, const sockaddr*, socklen_t);
    static const auto real = reinterpret_cast<Connect>(dlsym(RTLD_NEXT, "connect"));
    if (!is_loopback(address)) {
        errno = ENETUNREACH;
        return -1;
    }
    return real(fd, address, length);
}

extern "C" int getaddrinfo(const char* node, const char* service, const addrinfo* hints,
                           addrinfo** result) {
    using GetAddrInfo = int (*)(const char*, const char*, const addrinfo*, addrinfo**);
    static const auto real = reinterpret_cast<GetAddrInfo>(dlsym(RTLD_NEXT, "getaddrinfo"));
    if (!is_loopback_name(node)) {
        return EAI_NONAME;
    }
    return real(node, service, hints, result);
}

namespace {

// Answers every request with the current answer, one connection per request.
class AnswerServer {
  public:
    AnswerServer() {
        _listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (_listener < 0 ||
            ::bind(_listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::listen(_listener, 16) != 0 ||
            ::getsockname(_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            orvanta::fuzz::broken("no local server");
        }
        _port = ntohs(address.sin_port);
        std::thread([this] { serve(); }).detach();
    }

    int port() const { return _port; }

    void set_answer(int status, std::string body) {
        std::lock_guard lock(_mutex);
        _answer = "HTTP/1.1 " + std::to_string(status) +
                  " Answer\r\nContent-Type: application/json\r\nContent-Length: " +
                  std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    }

  private:
    void serve() {
        for (;;) {
            const int peer = ::accept(_listener, nullptr, nullptr);
            if (peer < 0) {
                continue;
            }
            read_request(peer);
            std::string answer;
            {
                std::lock_guard lock(_mutex);
                answer = _answer;
            }
            for (std::size_t sent = 0; sent < answer.size();) {
                const ssize_t n =
                    ::send(peer, answer.data() + sent, answer.size() - sent, MSG_NOSIGNAL);
                if (n <= 0) {
                    break;
                }
                sent += static_cast<std::size_t>(n);
            }
            ::shutdown(peer, SHUT_WR);
            ::close(peer);
        }
    }

    // Reads the head and as much body as it announces, so the client never meets a reset.
    static void read_request(int peer) {
        std::string request;
        char buffer[4096];
        std::size_t wanted = std::string::npos;
        while (wanted == std::string::npos || request.size() < wanted) {
            const ssize_t n = ::recv(peer, buffer, sizeof buffer, 0);
            if (n <= 0) {
                return;
            }
            request.append(buffer, static_cast<std::size_t>(n));
            const std::size_t head_end = request.find("\r\n\r\n");
            if (wanted == std::string::npos && head_end != std::string::npos) {
                std::size_t body_length = 0;
                for (const char* name : {"Content-Length:", "content-length:"}) {
                    const std::size_t at = request.find(name);
                    if (at != std::string::npos && at < head_end) {
                        body_length = std::stoul(request.substr(at + std::strlen(name)));
                    }
                }
                wanted = head_end + 4 + body_length;
            }
        }
    }

    int _listener = -1;
    int _port = 0;
    std::mutex _mutex;
    std::string _answer;
};

AnswerServer* server = nullptr;

template <typename Call>
void expect_client_outcome(Call call, bool error_status) {
    try {
        const std::string image = call();
        if (error_status) {
            orvanta::fuzz::broken("an error status gave an image");
        }
        if (image.empty()) {
            orvanta::fuzz::broken("an answer gave an empty image");
        }
    } catch (const orvanta::InvalidApiKeyError&) {
    } catch (const orvanta::NetworkError&) {
    } catch (const orvanta::ImageGenerationError&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    orvanta::fuzz::silence_standard_output();
    orvanta::http_global_init();
    addrinfo* found = nullptr;
    if (getaddrinfo("example.org", "80", nullptr, &found) == 0) {
        orvanta::fuzz::broken("names outside the machine still resolve");
    }
    server = new AnswerServer;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) {
        return 0;
    }
    const int client = data[0] % 3;
    const int status = 200 + ((data[1] << 8) | data[2]) % 400;
    server->set_answer(status, std::string(reinterpret_cast<const char*>(data) + 3, size - 3));
    const orvanta::ConnectionSettings connection{
        "http://127.0.0.1:" + std::to_string(server->port()), std::chrono::milliseconds(1000), ""};
    const bool error_status = status >= 400;
    if (client == 2) {
        expect_client_outcome(
            [&] {
                return orvanta::OpenAIService("gpt-image-1", connection)
                    .generate_image("p", "sk-fuzz", "1:1");
            },
            error_status);
    } else {
        const std::string model =
            client == 0 ? "google/gemini-2.5-flash-image" : "black-forest-labs/flux.2-pro";
        expect_client_outcome(
            [&] {
                return orvanta::OpenRouterService(model, connection)
                    .generate_image("p", "sk-fuzz", "16:9");
            },
            error_status);
    }
    return 0;
}
