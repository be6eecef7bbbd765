#include "services/http_client.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>
#include <string_view>

#include "unicode.h"

namespace orvanta {

namespace {

using Clock = std::chrono::steady_clock;

// State of one exchange, shared with libcurl's callbacks.
struct Transfer {
    std::chrono::milliseconds time_limit{0};
    Clock::time_point last_activity = Clock::now();
    bool connected = false;
    bool stalled = false;
    curl_off_t uploaded = 0;
    std::string body;

    void touch() { last_activity = Clock::now(); }
};

size_t on_body(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    transfer->body.append(data, size * count);
    transfer->touch();
    return size * count;
}

size_t on_header(char*, size_t size, size_t count, void* user) {
    static_cast<Transfer*>(user)->touch();
    return size * count;
}

// Called once the connection (and TLS) is up, right before the request goes out: from here on
// the limit counts the silence between bytes, not the time since the start.
int on_connected(void* user, char*, char*, int, int) {
    auto* transfer = static_cast<Transfer*>(user);
    transfer->connected = true;
    transfer->touch();
    return CURL_PREREQFUNC_OK;
}

// libcurl's own low-speed rule averages over the upload too and gives up far too late, so the
// silence is measured here: any byte sent or received restarts the clock.
int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t ulnow) {
    auto* transfer = static_cast<Transfer*>(user);
    if (ulnow != transfer->uploaded) {
        transfer->uploaded = ulnow;
        transfer->touch();
    }
    if (transfer->connected && Clock::now() - transfer->last_activity > transfer->time_limit) {
        transfer->stalled = true;
        return 1;
    }
    return 0;
}

bool is_connection_failure(CURLcode code) {
    switch (code) {
        case CURLE_COULDNT_RESOLVE_PROXY:
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_CONNECT:
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_ENGINE_NOTFOUND:
        case CURLE_SSL_ENGINE_SETFAILED:
        case CURLE_SSL_ENGINE_INITFAILED:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_CRL_BADFILE:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        case CURLE_SSL_INVALIDCERTSTATUS:
        case CURLE_SSL_CLIENTCERT:
            return true;
        default:
            return false;
    }
}

[[noreturn]] void throw_transport_failure(CURLcode code, const char* error_buffer,
                                          const Transfer& transfer) {
    if (code == CURLE_ABORTED_BY_CALLBACK && transfer.stalled) {
        throw TimeoutError("Operation timed out: no data moved for " +
                           std::to_string(transfer.time_limit.count()) + " milliseconds");
    }
    std::string description = error_buffer[0] != '\0' ? error_buffer : curl_easy_strerror(code);
    description += " (curl error " + std::to_string(static_cast<int>(code)) + ")";
    if (code == CURLE_OPERATION_TIMEDOUT) {
        throw TimeoutError(description);
    }
    if (is_connection_failure(code)) {
        throw ConnectionError(description);
    }
    throw TransportError(description);
}

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) {
        return false;
    }
    for (size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
        if (c != prefix[i]) {
            return false;
        }
    }
    return true;
}

// libcurl would guess a scheme for an address without one, and could be talked into others;
// an address taken from a service's answer must not read a local file or reach another protocol.
void require_web_address(const std::string& url) {
    if (!starts_with_ignoring_case(url, "http://") && !starts_with_ignoring_case(url, "https://")) {
        throw TransportError("Unsupported address: only http and https addresses are allowed");
    }
}

// A header value goes on the wire as Latin-1 bytes. A line break or NUL would let the value
// (an API key typed by the user) inject headers, and a character beyond Latin-1 has no byte.
std::string header_line(const std::string& name, const std::string& value) {
    const auto refuse = [&name]() {
        throw RequestRefusedError("The request was not sent: the " + name +
                                  " header value holds a line break, a NUL character or a "
                                  "character outside Latin-1.");
    };
    if (!unicode::is_valid_utf8(value)) {
        refuse();
    }
    std::string line = name + ": ";
    size_t pos = 0;
    while (pos < value.size()) {
        const char32_t cp = unicode::next_code_point(value, pos);
        if (cp == U'\r' || cp == U'\n' || cp == U'\0' || cp > 0xFF) {
            refuse();
        }
        line.push_back(static_cast<char>(static_cast<unsigned char>(cp)));
    }
    return line;
}

struct EasyDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct ListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

HttpResponse perform(const std::string& url, const std::string* post_body,
                     const HttpHeaders& headers, std::chrono::milliseconds time_limit,
                     const std::string& extra_ca_file) {
    http_global_init();
    require_web_address(url);

    // Header values are checked before anything else happens, so a refused request never
    // opens a connection.
    std::unique_ptr<curl_slist, ListDeleter> header_list;
    const auto append_header = [&header_list](const std::string& line) {
        curl_slist* grown = curl_slist_append(header_list.get(), line.c_str());
        if (grown == nullptr) {
            throw TransportError("Out of memory while building the request headers");
        }
        header_list.release();
        header_list.reset(grown);
    };
    for (const auto& [name, value] : headers) {
        append_header(header_line(name, value));
    }
    if (post_body != nullptr) {
        // No "Expect: 100-continue" round trip for large bodies.
        append_header("Expect:");
    }

    std::unique_ptr<CURL, EasyDeleter> handle(curl_easy_init());
    if (!handle) {
        throw TransportError("Could not create a transfer handle");
    }
    CURL* h = handle.get();

    Transfer transfer;
    transfer.time_limit = time_limit;
    char error_buffer[CURL_ERROR_SIZE] = {};

    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error_buffer);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    // The program reads no environment variables: proxies named there are not used.
    curl_easy_setopt(h, CURLOPT_PROXY, "");
    curl_easy_setopt(h, CURLOPT_FRESH_CONNECT, 1L);
    curl_easy_setopt(h, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!extra_ca_file.empty()) {
        // Replaces the bundle file only; the system's CA directory is still consulted.
        curl_easy_setopt(h, CURLOPT_CAINFO, extra_ca_file.c_str());
    }
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(time_limit.count()));
    curl_easy_setopt(h, CURLOPT_TIMEOUT, 0L);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, on_header);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(h, CURLOPT_PREREQFUNCTION, on_connected);
    curl_easy_setopt(h, CURLOPT_PREREQDATA, &transfer);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, on_progress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &transfer);
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    if (header_list) {
        curl_easy_setopt(h, CURLOPT_HTTPHEADER, header_list.get());
    }
    if (post_body != nullptr) {
        curl_easy_setopt(h, CURLOPT_POST, 1L);
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, post_body->data());
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(post_body->size()));
    } else {
        curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    }

    const CURLcode code = curl_easy_perform(h);
    if (code != CURLE_OK) {
        throw_transport_failure(code, error_buffer, transfer);
    }
    HttpResponse response;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &response.status_code);
    response.body = std::move(transfer.body);
    return response;
}

}  // namespace

std::string HttpResponse::text() const {
    return unicode::replace_invalid_utf8(body);
}

void http_global_init() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

void http_prepare_before_threads() {
#ifdef CURL_VERSION_THREADSAFE
    if ((curl_version_info(CURLVERSION_NOW)->features & CURL_VERSION_THREADSAFE) != 0) {
        return;
    }
#endif
    http_global_init();
}

HttpClient::HttpClient(std::chrono::milliseconds time_limit, std::string extra_ca_file)
    : time_limit_(time_limit), extra_ca_file_(std::move(extra_ca_file)) {}

HttpResponse HttpClient::post_json(const std::string& url, const std::string& json_body,
                                   const HttpHeaders& headers) const {
    return perform(url, &json_body, headers, time_limit_, extra_ca_file_);
}

HttpResponse HttpClient::get(const std::string& url) const {
    return perform(url, nullptr, {}, time_limit_, extra_ca_file_);
}

}  // namespace orvanta
