#pragma once

// The HTTPS transport of both image service clients, on the libcurl easy interface.
//
// Every request gets a new handle and a new connection. The time limit applies to each phase
// separately (connecting with the TLS handshake, and every wait for the next byte while sending
// or receiving), so a slow but steady answer is not cut off by it; the wait for the answer once
// the request is sent may have a limit of its own. Beyond that, every exchange is bounded as a
// whole: in time, and in the bytes it may bring in, so a peer that drips bytes or never stops
// sending cannot hold a worker or fill the memory.
// Redirects are never followed, only http and https are spoken, and TLS peers are checked
// against the system's trusted roots.

#include <chrono>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/net/request_body.h"

namespace orvanta {

// The most an answer may bring in, headers and body together: far above any image a service
// sends, far below what would trouble the machine.
inline constexpr std::int64_t MAX_ANSWER_BYTES = std::int64_t{200} * 1024 * 1024;
// The longest a whole exchange may take, however steadily the bytes move.
inline constexpr std::chrono::minutes EXCHANGE_TIME_LIMIT{10};

// Where a client sends its requests and how patiently. Each client has a default that names the
// real service; tests point it at a local stand-in.
struct ConnectionSettings {
    // Scheme, host and optional port, without a trailing slash: "https://example.org".
    std::string base_url;
    // Applied to each phase separately.
    std::chrono::milliseconds time_limit{0};
    // One more trusted CA certificate file (PEM), used beside the system's CA directory.
    // Empty for the real services.
    std::string extra_ca_file;
    // The longest silence once the request is fully sent (waiting for the first byte of the
    // answer and between its bytes). Unset: time_limit.
    std::optional<std::chrono::milliseconds> answer_time_limit = std::nullopt;
    std::int64_t max_answer_bytes = MAX_ANSWER_BYTES;
    std::chrono::milliseconds exchange_time_limit = EXCHANGE_TIME_LIMIT;
};

// Any transport failure: the exchange did not produce a whole answer. what() is the transport's
// own description, suitable for a log line; it never holds a header value.
class TransportError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The connection could not be established: name resolution, refused connection, TLS set-up
// (including an untrusted certificate).
class ConnectionError : public TransportError {
  public:
    using TransportError::TransportError;
};

// A time limit was reached in some phase, or the exchange as a whole took too long.
class TimeoutError : public TransportError {
  public:
    using TransportError::TransportError;
};

// The answer went past the size cap; the exchange was stopped there.
class AnswerTooLargeError : public TransportError {
  public:
    using TransportError::TransportError;
};

// The request was not formed at all, so nothing was sent: a header value that cannot be carried
// safely. Deliberately not a TransportError, so no client maps it to a network message.
class RequestRefusedError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct HttpResponse {
    long status_code = 0;
    // The body bytes exactly as received.
    std::string body;
    // The Retry-After header's value with surrounding blanks removed, when the answer has one.
    std::optional<std::string> retry_after = std::nullopt;

    // The body as text for log lines: UTF-8, with every invalid byte sequence replaced.
    std::string text() const;
};

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

// Initialises libcurl for the whole process. Safe to call any number of times from any thread;
// the client calls it before every request.
void http_global_init();

// For main(), before any thread starts: initialises libcurl now only when this libcurl's
// initialisation is not thread-safe. Otherwise the first request does it, which keeps the TLS
// library's set-up (a few MB) out of a process that has not sent a request yet.
void http_prepare_before_threads();

class HttpClient {
  public:
    // Every limit of the settings; the base address is not used.
    explicit HttpClient(ConnectionSettings settings);
    // The given limit per phase, the standard cap and exchange time.
    HttpClient(std::chrono::milliseconds time_limit, std::string extra_ca_file = {});

    // POSTs a JSON text with exactly the given headers (UTF-8 values; each must be Latin-1
    // without CR, LF or NUL, else RequestRefusedError). Throws a TransportError subtype.
    HttpResponse post_json(const std::string& url, const std::string& json_body,
                           const HttpHeaders& headers) const;

    // POSTs a body of pieces with exactly the given headers (checked as for post_json); the
    // pieces are sent from where they are. Throws a TransportError subtype.
    HttpResponse post(const std::string& url, const RequestBody& body,
                      const HttpHeaders& headers) const;

    // GETs an address without added headers. Throws a TransportError subtype; an address that
    // is not http or https is refused as a TransportError before any connection is made.
    HttpResponse get(const std::string& url) const;
    // The same with exactly the given headers (checked as for post_json).
    HttpResponse get(const std::string& url, const HttpHeaders& headers) const;

  private:
    ConnectionSettings settings_;
};

}  // namespace orvanta
