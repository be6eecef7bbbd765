#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>
#include <type_traits>

#include "core/net/http_client.h"
#include "support/raw_socket_server.h"
#include "support/stand_in_server.h"
#include "support/test_certificates.h"

namespace orvanta {
namespace {

using namespace std::chrono_literals;
using test::RawSocketServer;
using test::ScriptedAnswer;
using test::StandInServer;
using test::Transport;

// Short enough to keep the suite quick, long enough for a loaded machine to move a byte.
constexpr auto SHORT_LIMIT = 1000ms;

// Because a refusal is not a TransportError, handlers for transport failures such as failure_kind
// let it pass through rather than treat it as a network problem.
static_assert(!std::is_base_of_v<TransportError, RequestRefusedError>,
              "a refused request must not be mistaken for a transport failure");

HttpClient client_for(const StandInServer& server, std::chrono::milliseconds limit = 10s) {
    const ConnectionSettings settings = server.connection(limit);
    return HttpClient(settings.time_limit, settings.extra_ca_file);
}

// Used for peers that are not a StandInServer, such as raw sockets, unused ports and made-up
// addresses, while still trusting the test CA.
HttpClient trusting_client(std::chrono::milliseconds limit = 10s) {
    return HttpClient(limit, test::test_certificates().ca_file.string());
}

// Which of the three transport kinds a call failed with; "none" when it did not fail.
template <typename Call>
std::string failure_kind(Call&& call) {
    // The first matching handler wins, so the general TransportError handler must stay last; moved
    // earlier, it would report every failure as "other".
    try {
        call();
    } catch (const ConnectionError&) {
        return "connection";
    } catch (const TimeoutError&) {
        return "timeout";
    } catch (const TransportError&) {
        return "other";
    }
    return "none";
}

// Each TEST_P below runs once over plain HTTP and once over HTTPS.
class HttpClientOverTransport : public testing::TestWithParam<Transport> {};

TEST_P(HttpClientOverTransport, PostSendsTheBodyAndExactlyTheGivenHeaders) {
    StandInServer server(GetParam());
    server.set_default("/v1/thing", ScriptedAnswer::json({{"ok", true}}, 201));

    const HttpResponse response = client_for(server).post_json(
        server.url("/v1/thing"), R"({"a": 1})",
        {{"Authorization", "Bearer k"}, {"Content-Type", "application/json"}, {"X-Title", "T"}});

    EXPECT_EQ(response.status_code, 201);
    EXPECT_EQ(response.body, R"({"ok":true})");
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].path, "/v1/thing");
    EXPECT_EQ(requests[0].body, R"({"a": 1})");
    EXPECT_EQ(requests[0].header("Authorization"), "Bearer k");
    EXPECT_EQ(requests[0].header("Content-Type"), "application/json");
    EXPECT_EQ(requests[0].header("X-Title"), "T");
    // Besides ours, only what the transport always sends.
    for (const std::string& name : requests[0].header_names()) {
        // Header names come back lower-cased. Apart from the three given, only host, accept and
        // content-length may appear, so the client adds nothing of its own, such as a user agent.
        EXPECT_TRUE(name == "authorization" || name == "content-type" || name == "x-title" ||
                    name == "host" || name == "accept" || name == "content-length")
            << name;
    }
}

// A GET carries no body, so even content-length must be absent, and only host and accept are
// allowed.
TEST_P(HttpClientOverTransport, GetAddsNoHeadersAndKeepsBodyBytesExact) {
    StandInServer server(GetParam());
    // The explicit length of 15 keeps the NUL and the "tail" after it. The CR LF and the bytes at
    // or above 0x80 check that nothing is cut at a NUL or converted as text.
    const std::string bytes("\x89PNG\r\n\x1a\n\xff\xfe\0tail", 15);
    server.set_default("/img.png", ScriptedAnswer::bytes(bytes));

    const HttpResponse response = client_for(server).get(server.url("/img.png"));

    EXPECT_EQ(response.status_code, 200);
    EXPECT_EQ(response.body, bytes);
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    for (const std::string& name : requests[0].header_names()) {
        EXPECT_TRUE(name == "host" || name == "accept") << name;
    }
}

// The body of the 302 itself ("moved") must come back, and the target path must never be
// requested.
TEST_P(HttpClientOverTransport, RedirectIsReturnedNotFollowed) {
    StandInServer server(GetParam());
    server.set_default("/start", ScriptedAnswer::redirect(server.url("/target"), 302, "moved"));
    server.set_default("/target", ScriptedAnswer::text("followed"));

    const HttpResponse response = client_for(server).get(server.url("/start"));

    EXPECT_EQ(response.status_code, 302);
    EXPECT_EQ(response.body, "moved");
    EXPECT_TRUE(server.requests_to("/target").empty());
}

TEST_P(HttpClientOverTransport, StallBeforeTheAnswerTimesOut) {
    StandInServer server(GetParam());
    server.set_default("/slow", ScriptedAnswer::stall());
    EXPECT_EQ(failure_kind([&] {
                  client_for(server, SHORT_LIMIT).post_json(server.url("/slow"), "{}", {});
              }),
              "timeout");
}

// Part of the 64 KiB body arrives before the stall, so the limit also applies after the status
// line and headers have been read.
TEST_P(HttpClientOverTransport, StallInTheMiddleOfTheBodyTimesOut) {
    StandInServer server(GetParam());
    server.set_default("/half", ScriptedAnswer::stall_mid_body(std::string(64 * 1024, 'x')));
    EXPECT_EQ(failure_kind([&] { client_for(server, SHORT_LIMIT).get(server.url("/half")); }),
              "timeout");
}

// Each pause is well under the limit while the whole answer takes clearly longer than it:
// the limit counts silence, not the exchange.
TEST_P(HttpClientOverTransport, SlowButSteadyAnswerIsNotCutOff) {
    StandInServer server(GetParam());
    const std::string body(8000, 'z');
    server.set_default("/drip", ScriptedAnswer::drip(body, 8, 250ms));
    const HttpResponse response = client_for(server, SHORT_LIMIT).get(server.url("/drip"));
    EXPECT_EQ(response.body, body);
}

// The connection was already set up when it was lost, so this counts as "other", not as a
// connection failure or a timeout.
TEST_P(HttpClientOverTransport, ConnectionDroppedMidBodyIsAnOtherTransportFailure) {
    StandInServer server(GetParam());
    server.set_default("/drop", ScriptedAnswer::drop_mid_body(std::string(100000, 'y')));
    EXPECT_EQ(failure_kind([&] { client_for(server).get(server.url("/drop")); }), "other");
}

INSTANTIATE_TEST_SUITE_P(HttpAndHttps, HttpClientOverTransport,
                         testing::Values(Transport::Http, Transport::Https),
                         [](const testing::TestParamInfo<Transport>& info) {
                             return info.param == Transport::Http ? "Http" : "Https";
                         });

// Nothing listens on the unused port, so the connection is refused at once.
TEST(HttpClientConnection, RefusedConnectionIsAConnectionFailure) {
    const std::string url = "http://127.0.0.1:" + std::to_string(test::unused_local_port()) + "/";
    EXPECT_EQ(failure_kind([&] { trusting_client().get(url); }), "connection");
}

// No request may reach the server, so nothing is sent before the certificate is accepted.
TEST(HttpClientConnection, UntrustedCertificateIsAConnectionFailure) {
    StandInServer server(Transport::HttpsUntrusted);
    server.set_default("/", ScriptedAnswer::text("secret"));
    EXPECT_EQ(failure_kind([&] { client_for(server).get(server.url("/")); }), "connection");
    EXPECT_TRUE(server.requests().empty());
}

// Without the extra CA file, the test certificate must be refused.
TEST(HttpClientConnection, WithoutTheTestCaTheLocalCertificateIsNotTrusted) {
    StandInServer server(Transport::Https);
    server.set_default("/", ScriptedAnswer::text("secret"));
    EXPECT_EQ(failure_kind([&] { HttpClient(10s).get(server.url("/")); }), "connection");
}

// Closing during the TLS handshake is treated as a failure to connect.
TEST(HttpClientConnection, TlsHandshakeCutIsAConnectionFailure) {
    RawSocketServer peer(RawSocketServer::Behaviour::CloseAtOnce);
    EXPECT_EQ(failure_kind([&] { trusting_client().get(peer.url("https")); }), "connection");
}

// Over plain HTTP the connection succeeded and only the answer is missing, so this is "other".
TEST(HttpClientConnection, PeerClosingWithoutAnAnswerIsAnOtherTransportFailure) {
    RawSocketServer peer(RawSocketServer::Behaviour::SendThenClose);
    EXPECT_EQ(failure_kind([&] { trusting_client().get(peer.url("http")); }), "other");
}

TEST(HttpClientConnection, GarbageInsteadOfHttpIsAnOtherTransportFailure) {
    // An SSH banner where an HTTP status line should be.
    RawSocketServer peer(RawSocketServer::Behaviour::SendThenClose, "SSH-2.0-nonsense\r\n");
    EXPECT_EQ(failure_kind([&] { trusting_client().get(peer.url("http")); }), "other");
}

// A silent peer stalls the TLS handshake (connect phase) or the answer (receive phase); both
// end at the limit.
TEST(HttpClientConnection, SilentPeerTimesOutInEveryPhase) {
    RawSocketServer peer(RawSocketServer::Behaviour::StaySilent);
    // Over HTTPS the silence stalls the handshake, and over HTTP it stalls the answer. Both must
    // time out.
    for (const char* scheme : {"https", "http"}) {
        EXPECT_EQ(failure_kind([&] { trusting_client(SHORT_LIMIT).get(peer.url(scheme)); }),
                  "timeout")
            << scheme;
    }
}

TEST(HttpClientSchemes, OnlyHttpAndHttpsAddressesAreFetched) {
    StandInServer server(Transport::Http);
    server.set_default("/x", ScriptedAnswer::text("ok"));
    const std::string host_and_path = "127.0.0.1:" + std::to_string(server.port()) + "/x";

    // ftp and gopher point at the live server's port, so a fetch would show up in its requests.
    // The address without a scheme and the one with a leading blank check that nothing is guessed
    // or trimmed.
    for (const std::string& url :
         {std::string("file:///etc/passwd"), "ftp://" + host_and_path, "gopher://" + host_and_path,
          host_and_path, " http://" + host_and_path, std::string("data:,hello")}) {
        EXPECT_EQ(failure_kind([&] { trusting_client().get(url); }), "other") << url;
        EXPECT_EQ(failure_kind([&] { trusting_client().post_json(url, "{}", {}); }), "other")
            << url;
    }
    // Neither GET nor POST reached the server for any of the refused addresses.
    EXPECT_TRUE(server.requests().empty());

    // Scheme names are case-insensitive.
    EXPECT_EQ(trusting_client().get("HTTP://" + host_and_path).body, "ok");
}

// One unsafe header value, with a name for the test report.
struct RefusedValue {
    const char* name;
    std::string value;
};

// Readable test names in reports.
void PrintTo(const RefusedValue& c, std::ostream* os) {
    *os << c.name;
}

class HttpClientHeaderCheck : public testing::TestWithParam<RefusedValue> {};

// Every value starts with "sk-", so finding "sk-" in the error would mean the value leaked into
// the message.
TEST_P(HttpClientHeaderCheck, UnsafeValueIsRefusedBeforeAnythingIsSent) {
    StandInServer server(Transport::Http);
    server.set_default("/", ScriptedAnswer::text("ok"));
    try {
        client_for(server).post_json(server.url("/"), "{}",
                                     {{"Authorization", "Bearer " + GetParam().value}});
        // Reached only if post_json returned instead of throwing.
        FAIL() << "the request was sent";
    } catch (const RequestRefusedError& error) {
        // The reason names the header, never the value.
        EXPECT_NE(std::string(error.what()).find("Authorization"), std::string::npos);
        EXPECT_EQ(std::string(error.what()).find("sk-"), std::string::npos);
    }
    EXPECT_TRUE(server.requests().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Values, HttpClientHeaderCheck,
    testing::Values(RefusedValue{"CarriageReturnLineFeed", "sk-1\r\nX-Injected: yes"},
                    RefusedValue{"LineFeed", "sk-1\nX-Injected: yes"},
                    RefusedValue{"CarriageReturn", "sk-1\rX"},
                    RefusedValue{"Nul", std::string("sk-1\0x", 6)},
                    RefusedValue{"BeyondLatin1", "sk-\xe2\x82\xac"},  // euro sign
                    RefusedValue{"Emoji", "sk-\xf0\x9f\x9a\x80"},
                    RefusedValue{"InvalidUtf8", "sk-\xff"}),
    [](const testing::TestParamInfo<RefusedValue>& info) { return info.param.name; });

// The UTF-8 pair C3 A9 must go out as the single byte E9, so code points up to 0xFF are sent as
// Latin-1. A tab is an allowed character in a value.
TEST(HttpClientHeaderCheck, Latin1ValueIsSentAsLatin1Bytes) {
    StandInServer server(Transport::Http);
    server.set_default("/", ScriptedAnswer::text("ok"));
    client_for(server).post_json(server.url("/"), "{}",
                                 {{"Authorization", "Bearer cl\xc3\xa9\tx"}});
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].header("Authorization"), "Bearer cl\xe9\tx");
}

// The raw body keeps its bytes, while text() replaces invalid UTF-8. Only the ends and the absence
// of 0xFF are checked, because the length of the replacement is not pinned.
TEST(HttpResponseText, InvalidUtf8IsReplacedOnlyInTheText) {
    const HttpResponse response{200, "ok \xff\xfe end"};
    EXPECT_EQ(response.body, "ok \xff\xfe end");
    const std::string text = response.text();
    EXPECT_EQ(text.substr(0, 3), "ok ");
    EXPECT_EQ(text.substr(text.size() - 4), " end");
    EXPECT_EQ(text.find('\xff'), std::string::npos);
}

}  // namespace
}  // namespace orvanta
