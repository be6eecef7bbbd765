#pragma once

// A local stand-in for the image services, on 127.0.0.1 only, over HTTP or HTTPS (with the test
// CA). A test scripts the answers per path and afterwards reads what the client sent.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/net/http_client.h"
#include "core/text/json_text.h"

namespace httplib {
class Server;
}

namespace orvanta::test {

enum class Transport {
    Http,
    // TLS with a certificate of the test CA: trusted by connection() settings.
    Https,
    // TLS with a self-signed certificate that no client trusts.
    HttpsUntrusted,
};

struct ScriptedAnswer {
    enum class Mode {
        // Status, headers and the whole body at once.
        Whole,
        // Reads the request and never answers (until the server goes away).
        Stall,
        // Sends the status, the headers and the first half of the body, then goes silent.
        StallMidBody,
        // Declares the whole body's length, sends the first half, then closes the connection.
        DropMidBody,
        // Sends the body in `drip_chunks` pieces with `drip_interval` between them.
        Drip,
    };

    int status = 200;
    std::string body;
    std::string content_type = "application/json";
    std::vector<std::pair<std::string, std::string>> headers;
    // Waited before the answer starts.
    std::chrono::milliseconds delay{0};
    Mode mode = Mode::Whole;
    int drip_chunks = 1;
    std::chrono::milliseconds drip_interval{0};

    static ScriptedAnswer json(const Json& body, int status = 200);
    static ScriptedAnswer text(std::string body, int status = 200,
                               std::string content_type = "text/html");
    static ScriptedAnswer bytes(std::string body, int status = 200,
                                std::string content_type = "image/png");
    static ScriptedAnswer redirect(std::string location, int status = 302, std::string body = {});
    static ScriptedAnswer stall();
    static ScriptedAnswer stall_mid_body(std::string body);
    static ScriptedAnswer drop_mid_body(std::string body);
    static ScriptedAnswer drip(std::string body, int chunks, std::chrono::milliseconds interval);
};

// One part of a multipart/form-data request as the server's form parser read it.
struct FormPart {
    std::string name;
    std::string filename;
    std::string content_type;
    std::string content;
};

struct RecordedRequest {
    std::string method;
    std::string path;
    // Header names as received (the server's own REMOTE_/LOCAL_ entries left out), in name order.
    std::vector<std::pair<std::string, std::string>> headers;
    // Empty for a form: its parts are in `parts`.
    std::string body;
    // Grouped by name, in name order; parts of one name in the order they were sent.
    std::vector<FormPart> parts = {};

    bool has_header(const std::string& name) const;
    // The first value of a header (name without regard to case); empty when absent.
    std::string header(const std::string& name) const;
    // Header names in lower case, in name order.
    std::vector<std::string> header_names() const;
    Json json() const;
};

class StandInServer {
  public:
    explicit StandInServer(Transport transport = Transport::Https);
    ~StandInServer();
    StandInServer(const StandInServer&) = delete;
    StandInServer& operator=(const StandInServer&) = delete;

    // Answered once, in the order queued.
    void enqueue(const std::string& path, ScriptedAnswer answer);
    // Answers every request to the path once its queue is empty. An unscripted path gets 404.
    void set_default(const std::string& path, ScriptedAnswer answer);

    int port() const { return port_; }
    // "https://127.0.0.1:PORT" (or http).
    std::string base_url() const;
    std::string url(const std::string& path) const;
    // Settings that point a client here and trust the test CA.
    ConnectionSettings connection(
        std::chrono::milliseconds time_limit = std::chrono::seconds(10)) const;

    // Off: requests are recorded without their bodies (a long benchmark would otherwise keep
    // every body it was sent).
    void keep_request_bodies(bool keep) { keep_bodies_ = keep; }

    std::vector<RecordedRequest> requests() const;
    std::vector<RecordedRequest> requests_to(const std::string& path) const;

  private:
    ScriptedAnswer next_answer(const std::string& path);
    // Waits up to `duration`; returns false when the server is going away.
    bool wait_unless_stopping(std::chrono::milliseconds duration);
    void wait_until_stopping();
    void install_handlers();

    Transport transport_;
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    int port_ = 0;

    mutable std::mutex mutex_;
    std::condition_variable stopping_changed_;
    bool stopping_ = false;
    std::map<std::string, std::deque<ScriptedAnswer>> queued_;
    std::map<std::string, ScriptedAnswer> defaults_;
    std::vector<RecordedRequest> recorded_;
    std::atomic<bool> keep_bodies_{true};
};

}  // namespace orvanta::test
