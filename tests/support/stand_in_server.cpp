/*
 * A local HTTP or HTTPS server built on cpp-httplib that records every GET and POST, on any path,
 * and answers it from a per-path script: the next queued ScriptedAnswer, else that path's default,
 * else a 404 naming the path. Answers can be whole, delayed, stalled before any byte, stalled or
 * dropped halfway through the body, or dripped in chunks with pauses. Every wait goes through the
 * `stopping_` flag and its condition variable, which the destructor sets before stopping the
 * server, so handlers caught in a stall or delay return and the server thread can be joined.
 * Recorded requests and the script share one mutex.
 */
#include "support/stand_in_server.h"

#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "support/test_certificates.h"

namespace orvanta::test {

namespace {

// Casting to unsigned char keeps tolower defined for bytes above 127.
std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Headers with these prefixes are added by the server library itself rather than sent by the
// client, so they are left out of the record.
bool is_server_annotation(const std::string& name) {
    return name.starts_with("REMOTE_") || name.starts_with("LOCAL_");
}

}  // namespace

ScriptedAnswer ScriptedAnswer::json(const Json& body, int status) {
    ScriptedAnswer answer;
    answer.status = status;
    answer.body = body.dump();
    return answer;
}

ScriptedAnswer ScriptedAnswer::text(std::string body, int status, std::string content_type) {
    ScriptedAnswer answer;
    answer.status = status;
    answer.body = std::move(body);
    answer.content_type = std::move(content_type);
    return answer;
}

ScriptedAnswer ScriptedAnswer::bytes(std::string body, int status, std::string content_type) {
    return text(std::move(body), status, std::move(content_type));
}

// The Location header is all that makes this a redirect; the body is sent as plain text.
ScriptedAnswer ScriptedAnswer::redirect(std::string location, int status, std::string body) {
    ScriptedAnswer answer = text(std::move(body), status, "text/plain");
    answer.headers.emplace_back("Location", std::move(location));
    return answer;
}

// No status or body: the handler waits until the server is being destroyed and sends nothing.
ScriptedAnswer ScriptedAnswer::stall() {
    ScriptedAnswer answer;
    answer.mode = Mode::Stall;
    return answer;
}

ScriptedAnswer ScriptedAnswer::stall_mid_body(std::string body) {
    ScriptedAnswer answer = bytes(std::move(body));
    answer.mode = Mode::StallMidBody;
    return answer;
}

ScriptedAnswer ScriptedAnswer::drop_mid_body(std::string body) {
    ScriptedAnswer answer = bytes(std::move(body));
    answer.mode = Mode::DropMidBody;
    return answer;
}

// At least one chunk, so the chunk-size division in the handler never divides by zero.
ScriptedAnswer ScriptedAnswer::drip(std::string body, int chunks,
                                    std::chrono::milliseconds interval) {
    ScriptedAnswer answer = bytes(std::move(body));
    answer.mode = Mode::Drip;
    answer.drip_chunks = std::max(1, chunks);
    answer.drip_interval = interval;
    return answer;
}

bool RecordedRequest::has_header(const std::string& name) const {
    const std::string wanted = lower(name);
    return std::any_of(headers.begin(), headers.end(),
                       [&](const auto& header) { return lower(header.first) == wanted; });
}

// Returns the first match; an absent header and an empty value both give the empty string, so
// `has_header()` tells them apart.
std::string RecordedRequest::header(const std::string& name) const {
    const std::string wanted = lower(name);
    for (const auto& [key, value] : headers) {
        if (lower(key) == wanted) {
            return value;
        }
    }
    return {};
}

// Lowered and in arrival order, so a duplicated header appears twice.
std::vector<std::string> RecordedRequest::header_names() const {
    std::vector<std::string> names;
    for (const auto& header : headers) {
        names.push_back(lower(header.first));
    }
    return names;
}

// The body is recorded only when `keep_bodies_` is set, otherwise it is parsed as empty.
Json RecordedRequest::json() const {
    return Json::parse(body);
}

StandInServer::StandInServer(Transport transport) : transport_(transport) {
    if (transport == Transport::Http) {
        server_ = std::make_unique<httplib::Server>();
    } else {
        const TestCertificates& certs = test_certificates();
        // Https serves the certificate from the test set that is marked trusted; any other TLS
        // transport serves the untrusted one.
        const bool trusted = transport == Transport::Https;
        const auto& cert = trusted ? certs.server_cert : certs.untrusted_cert;
        const auto& key = trusted ? certs.server_key : certs.untrusted_key;
        auto tls = std::make_unique<httplib::SSLServer>(cert.c_str(), key.c_str());
        if (!tls->is_valid()) {
            throw std::runtime_error("The local TLS server could not load its certificate");
        }
        server_ = std::move(tls);
    }
    // Handlers are installed before binding, so no request can arrive with no route.
    install_handlers();
    port_ = server_->bind_to_any_port("127.0.0.1");
    if (port_ <= 0) {
        throw std::runtime_error("The local server could not bind to 127.0.0.1");
    }
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    // stop() only takes effect once the accept loop runs; the socket already listens, so
    // clients could connect before this, but the destructor needs the loop to be up.
    while (!server_->is_running()) {
        std::this_thread::yield();
    }
}

StandInServer::~StandInServer() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    // Wakes every delay, stall and drip pause; `stop()` and `join()` follow only after handlers
    // waiting on the flag have been released.
    stopping_changed_.notify_all();
    server_->stop();
    thread_.join();
}

void StandInServer::enqueue(const std::string& path, ScriptedAnswer answer) {
    const std::lock_guard lock(mutex_);
    // Answers for a path are used first in, first out, one per request.
    queued_[path].push_back(std::move(answer));
}

void StandInServer::set_default(const std::string& path, ScriptedAnswer answer) {
    const std::lock_guard lock(mutex_);
    // Copied for every request once the path's queue is empty.
    defaults_[path] = std::move(answer);
}

std::string StandInServer::base_url() const {
    const char* scheme = transport_ == Transport::Http ? "http" : "https";
    return std::string(scheme) + "://127.0.0.1:" + std::to_string(port_);
}

std::string StandInServer::url(const std::string& path) const {
    return base_url() + path;
}

ConnectionSettings StandInServer::connection(std::chrono::milliseconds time_limit) const {
    // Carries the test CA file so the client can verify the server when it uses the trusted
    // certificate.
    return ConnectionSettings{base_url(), time_limit, test_certificates().ca_file.string()};
}

std::vector<RecordedRequest> StandInServer::requests() const {
    const std::lock_guard lock(mutex_);
    // A copy taken under the lock, so callers can read it while requests keep arriving.
    return recorded_;
}

std::vector<RecordedRequest> StandInServer::requests_to(const std::string& path) const {
    std::vector<RecordedRequest> matching;
    for (auto& request : requests()) {
        if (request.path == path) {
            matching.push_back(std::move(request));
        }
    }
    return matching;
}

ScriptedAnswer StandInServer::next_answer(const std::string& path) {
    const std::lock_guard lock(mutex_);
    if (auto queue = queued_.find(path); queue != queued_.end() && !queue->second.empty()) {
        ScriptedAnswer answer = std::move(queue->second.front());
        queue->second.pop_front();
        return answer;
    }
    if (auto fallback = defaults_.find(path); fallback != defaults_.end()) {
        return fallback->second;
    }
    return ScriptedAnswer::text("No scripted answer for " + path, 404, "text/plain");
}

bool StandInServer::wait_unless_stopping(std::chrono::milliseconds duration) {
    std::unique_lock lock(mutex_);
    // True when the whole duration passed, false when stopping was already set or came first.
    return !stopping_changed_.wait_for(lock, duration, [this] { return stopping_; });
}

void StandInServer::wait_until_stopping() {
    std::unique_lock lock(mutex_);
    stopping_changed_.wait(lock, [this] { return stopping_; });
}

void StandInServer::install_handlers() {
    const auto handler = [this](const httplib::Request& request, httplib::Response& response) {
        // Method and path are always kept; body and multipart parts only when `keep_bodies_` is
        // set.
        RecordedRequest record{request.method, request.path, {}, {}};
        if (keep_bodies_) {
            record.body = request.body;
            for (const auto& [name, part] : request.files) {
                record.parts.push_back({part.name, part.filename, part.content_type, part.content});
            }
        }
        for (const auto& [name, value] : request.headers) {
            if (!is_server_annotation(name)) {
                record.headers.emplace_back(name, value);
            }
        }
        {
            // Recorded before the answer is chosen or waited on, so even a stalled request
            // appears, in arrival order.
            const std::lock_guard lock(mutex_);
            recorded_.push_back(std::move(record));
        }

        ScriptedAnswer answer = next_answer(request.path);
        // A delay cut short by stopping returns without setting any status, header or body.
        if (answer.delay.count() > 0 && !wait_unless_stopping(answer.delay)) {
            return;
        }
        if (answer.mode == ScriptedAnswer::Mode::Stall) {
            wait_until_stopping();
            return;
        }
        response.status = answer.status;
        for (const auto& [name, value] : answer.headers) {
            response.set_header(name, value);
        }
        // Shared because the content providers below run after this handler has returned.
        const auto body = std::make_shared<std::string>(std::move(answer.body));
        // A 10-byte body has a half of 5; with Stall already handled above, the provider modes
        // below send either half or all of it.
        const std::size_t half = body->size() / 2;
        switch (answer.mode) {
            case ScriptedAnswer::Mode::Whole:
            case ScriptedAnswer::Mode::Stall:
                response.set_content(*body, answer.content_type);
                break;
            case ScriptedAnswer::Mode::StallMidBody:
                // Declares the full length but writes only the first half, then waits until
                // stopping and aborts, so the client sees a body cut short and then silence.
                response.set_content_provider(
                    body->size(), answer.content_type,
                    [this, body, half](std::size_t, std::size_t, httplib::DataSink& sink) {
                        sink.write(body->data(), half);
                        wait_until_stopping();
                        return false;
                    });
                break;
            case ScriptedAnswer::Mode::DropMidBody:
                // Writes half of the declared length and returns false at once, so the connection
                // ends early and the client receives fewer bytes than announced.
                response.set_content_provider(
                    body->size(), answer.content_type,
                    [body, half](std::size_t, std::size_t, httplib::DataSink& sink) {
                        sink.write(body->data(), half);
                        return false;
                    });
                break;
            case ScriptedAnswer::Mode::Drip: {
                const std::size_t chunk =
                    (body->size() + answer.drip_chunks - 1) / answer.drip_chunks;
                response.set_content_provider(
                    body->size(), answer.content_type,
                    [this, body, chunk, interval = answer.drip_interval](
                        std::size_t offset, std::size_t, httplib::DataSink& sink) {
                        // Pauses before every chunk but the first, and gives up when stopping
                        // begins during the pause.
                        if (offset > 0 && !wait_unless_stopping(interval)) {
                            return false;
                        }
                        const std::size_t size = std::min(chunk, body->size() - offset);
                        return sink.write(body->data() + offset, size);
                    });
                break;
            }
        }
    };
    // One handler serves every path for GET and POST; other methods reach no handler here.
    server_->Get(".*", handler);
    server_->Post(".*", handler);
}

}  // namespace orvanta::test
