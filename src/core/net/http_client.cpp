#include "core/net/http_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>

#include "core/text/unicode.h"

namespace orvanta {

namespace {

using Clock = std::chrono::steady_clock;

// A header line longer than this is no header the clients read; it is skipped unparsed.
constexpr std::size_t MAX_HEADER_LINE_BYTES = 8 * 1024;

// State of one exchange, shared with libcurl's callbacks.
struct Transfer {
    std::chrono::milliseconds time_limit{0};
    std::chrono::milliseconds answer_time_limit{0};
    std::int64_t max_answer_bytes = 0;
    // Body bytes of the request; once they are all out, the answer's limit applies.
    curl_off_t request_size = 0;

    Clock::time_point last_activity = Clock::now();
    bool connected = false;
    bool answering = false;
    curl_off_t uploaded = 0;
    std::int64_t received = 0;
    std::string body;
    std::optional<std::string> retry_after;
    // What a callback threw; libcurl's C frames must never see a C++ exception, so it waits here
    // until curl_easy_perform has returned.
    std::exception_ptr failure;
    // A body of several pieces is read out by on_upload from here.
    const RequestBody* upload = nullptr;
    std::size_t upload_piece = 0;
    std::size_t upload_offset = 0;

    void touch() { last_activity = Clock::now(); }

    // Counts bytes of the answer against the cap.
    void take(std::size_t count) {
        received += static_cast<std::int64_t>(count);
        if (received > max_answer_bytes) {
            throw AnswerTooLargeError("The answer went past " + std::to_string(max_answer_bytes) +
                                      " bytes");
        }
    }
};

// Runs one callback's work; anything it throws is kept for perform() and libcurl is told to stop.
template <typename Result, typename Work>
Result guarded(Transfer& transfer, Result abort_value, Work&& work) noexcept {
    try {
        return work();
    } catch (...) {
        if (!transfer.failure) {
            transfer.failure = std::current_exception();
        }
        return abort_value;
    }
}

size_t on_body(char* data, size_t size, size_t count, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    const size_t bytes = size * count;
    return guarded(transfer, static_cast<size_t>(CURL_WRITEFUNC_ERROR), [&] {
        transfer.take(bytes);
        transfer.body.append(data, bytes);
        transfer.touch();
        return bytes;
    });
}

std::string_view trim_blanks(std::string_view text) {
    const auto is_blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && is_blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && is_blank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// `prefix` is in lower case.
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

void read_header_line(Transfer& transfer, std::string_view line) {
    // An interim answer (1xx) comes first sometimes; only the final answer's headers count.
    if (line.starts_with("HTTP/")) {
        transfer.retry_after.reset();
        return;
    }
    if (line.size() > MAX_HEADER_LINE_BYTES) {
        return;
    }
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos) {
        return;
    }
    const std::string_view name = line.substr(0, colon);
    constexpr std::string_view retry_after = "retry-after";
    if (name.size() == retry_after.size() && starts_with_ignoring_case(name, retry_after) &&
        !transfer.retry_after) {
        transfer.retry_after = std::string(trim_blanks(line.substr(colon + 1)));
    }
}

size_t on_header(char* data, size_t size, size_t count, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    const size_t bytes = size * count;
    return guarded(transfer, static_cast<size_t>(CURL_WRITEFUNC_ERROR), [&] {
        transfer.take(bytes);
        transfer.answering = true;
        transfer.touch();
        read_header_line(transfer, std::string_view(data, bytes));
        return bytes;
    });
}

// Called once the connection (and TLS) is up, right before the request goes out: from here on
// the limit counts the silence between bytes, not the time since the start.
int on_connected(void* user, char*, char*, int, int) {
    auto& transfer = *static_cast<Transfer*>(user);
    return guarded(transfer, CURL_PREREQFUNC_ABORT, [&] {
        transfer.connected = true;
        transfer.touch();
        return CURL_PREREQFUNC_OK;
    });
}

// libcurl's own low-speed rule averages over the upload too and gives up far too late, so the
// silence is measured here: any byte sent or received restarts the clock.
int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t ulnow) {
    auto& transfer = *static_cast<Transfer*>(user);
    return guarded(transfer, 1, [&] {
        if (ulnow != transfer.uploaded) {
            transfer.uploaded = ulnow;
            transfer.touch();
        }
        if (!transfer.connected) {
            return 0;
        }
        if (ulnow >= transfer.request_size) {
            transfer.answering = true;
        }
        const std::chrono::milliseconds limit =
            transfer.answering ? transfer.answer_time_limit : transfer.time_limit;
        if (Clock::now() - transfer.last_activity > limit) {
            throw TimeoutError("Operation timed out: no data moved for " +
                               std::to_string(limit.count()) + " milliseconds");
        }
        return 0;
    });
}

// Hands libcurl the next bytes of a body of several pieces.
size_t on_upload(char* buffer, size_t size, size_t count, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    const std::vector<std::string_view>& pieces = transfer.upload->pieces();
    const std::size_t room = size * count;
    std::size_t written = 0;
    while (written < room && transfer.upload_piece < pieces.size()) {
        const std::string_view piece = pieces[transfer.upload_piece];
        const std::size_t take = std::min(room - written, piece.size() - transfer.upload_offset);
        std::memcpy(buffer + written, piece.data() + transfer.upload_offset, take);
        written += take;
        transfer.upload_offset += take;
        if (transfer.upload_offset == piece.size()) {
            ++transfer.upload_piece;
            transfer.upload_offset = 0;
        }
    }
    return written;
}

// Sending starts again from the given offset (libcurl asks when it must resend the body).
int on_upload_seek(void* user, curl_off_t offset, int origin) {
    auto& transfer = *static_cast<Transfer*>(user);
    if (origin != SEEK_SET || offset < 0) {
        return CURL_SEEKFUNC_CANTSEEK;
    }
    auto left = static_cast<std::uint64_t>(offset);
    transfer.upload_piece = 0;
    transfer.upload_offset = 0;
    const std::vector<std::string_view>& pieces = transfer.upload->pieces();
    while (transfer.upload_piece < pieces.size() && left >= pieces[transfer.upload_piece].size()) {
        left -= pieces[transfer.upload_piece].size();
        ++transfer.upload_piece;
    }
    if (transfer.upload_piece == pieces.size() && left > 0) {
        return CURL_SEEKFUNC_FAIL;
    }
    transfer.upload_offset = static_cast<std::size_t>(left);
    return CURL_SEEKFUNC_OK;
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

[[noreturn]] void throw_transport_failure(CURLcode code, const char* error_buffer) {
    std::string description = error_buffer[0] != '\0' ? error_buffer : curl_easy_strerror(code);
    description += " (curl error " + std::to_string(static_cast<int>(code)) + ")";
    if (code == CURLE_OPERATION_TIMEDOUT) {
        throw TimeoutError(description);
    }
    // A declared length past the cap is refused before any of the body is read.
    if (code == CURLE_FILESIZE_EXCEEDED) {
        throw AnswerTooLargeError(description);
    }
    if (is_connection_failure(code)) {
        throw ConnectionError(description);
    }
    throw TransportError(description);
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

HttpResponse perform(const std::string& url, const RequestBody* post_body,
                     const HttpHeaders& headers, const ConnectionSettings& settings) {
    const std::chrono::milliseconds time_limit = settings.time_limit;
    const std::string& extra_ca_file = settings.extra_ca_file;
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
    transfer.answer_time_limit = settings.answer_time_limit.value_or(time_limit);
    transfer.max_answer_bytes = settings.max_answer_bytes;
    transfer.request_size =
        post_body != nullptr ? static_cast<curl_off_t>(post_body->size()) : curl_off_t{0};
    transfer.upload = post_body;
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
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS,
                     static_cast<long>(settings.exchange_time_limit.count()));
    curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE,
                     static_cast<curl_off_t>(settings.max_answer_bytes));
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
    if (post_body != nullptr && post_body->pieces().size() <= 1) {
        // Never a null pointer: libcurl would read the body from standard input.
        const std::string_view whole =
            post_body->pieces().empty() ? std::string_view("") : post_body->pieces().front();
        curl_easy_setopt(h, CURLOPT_POST, 1L);
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, whole.data());
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(whole.size()));
    } else if (post_body != nullptr) {
        curl_easy_setopt(h, CURLOPT_POST, 1L);
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(post_body->size()));
        curl_easy_setopt(h, CURLOPT_READFUNCTION, on_upload);
        curl_easy_setopt(h, CURLOPT_READDATA, &transfer);
        curl_easy_setopt(h, CURLOPT_SEEKFUNCTION, on_upload_seek);
        curl_easy_setopt(h, CURLOPT_SEEKDATA, &transfer);
    } else {
        curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    }

    const CURLcode code = curl_easy_perform(h);
    if (transfer.failure) {
        std::rethrow_exception(transfer.failure);
    }
    if (code != CURLE_OK) {
        throw_transport_failure(code, error_buffer);
    }
    HttpResponse response;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &response.status_code);
    response.body = std::move(transfer.body);
    response.retry_after = std::move(transfer.retry_after);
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

HttpClient::HttpClient(ConnectionSettings settings) : settings_(std::move(settings)) {}

HttpClient::HttpClient(std::chrono::milliseconds time_limit, std::string extra_ca_file)
    : settings_{{}, time_limit, std::move(extra_ca_file)} {}

HttpResponse HttpClient::post_json(const std::string& url, const std::string& json_body,
                                   const HttpHeaders& headers) const {
    const RequestBody body = RequestBody::borrowing(json_body);
    return perform(url, &body, headers, settings_);
}

HttpResponse HttpClient::post(const std::string& url, const RequestBody& body,
                              const HttpHeaders& headers) const {
    return perform(url, &body, headers, settings_);
}

HttpResponse HttpClient::get(const std::string& url) const {
    return perform(url, nullptr, {}, settings_);
}

HttpResponse HttpClient::get(const std::string& url, const HttpHeaders& headers) const {
    return perform(url, nullptr, headers, settings_);
}

}  // namespace orvanta
