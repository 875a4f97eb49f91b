/*
 * Runs real clients against small local servers that answer, hang, trickle or drop the connection,
 * and checks what Do reports. A typical test takes one of the two standard configurations,
 * shortens the limit under test, sends a request and then inspects the result. Failures before a
 * complete response head appear as a failed Result, while later ones appear in BodyError beside a
 * usable head. Proxy and certificate settings come from environment variables, which belong to the
 * whole process, so they are changed only through ScopedEnv.
 */
#include "sdk/common/rest/http_client.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <sstream>

#include "support/raw_server.h"
#include "support/test_authority.h"
#include "support/test_server.h"

namespace {

using namespace std::chrono_literals;
using testsupport::RawServer;
using testsupport::Reply;
using testsupport::TestServer;

// Sets (or, with nullptr, removes) an environment variable for one scope.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        // The old value is copied into a string first, because setenv or unsetenv may invalidate
        // the pointer that getenv returned.
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) ::setenv(name, value, 1);
        else ::unsetenv(name);
    }
    // An empty old_ means the variable did not exist before, so it is removed again rather than
    // set to an empty text.
    ~ScopedEnv() {
        if (old_) ::setenv(name_, old_->c_str(), 1);
        else ::unsetenv(name_);
    }

private:
    // Not copied: the name must outlive this object, as the string literals passed in this file
    // do.
    const char* name_;
    std::optional<std::string> old_;
};

// Timeout is left at its default of zero, so the limit set on the client applies.
rest::HttpRequest get(const std::string& url) { return rest::HttpRequest{"GET", url, {}, {}, {}}; }

TEST(HttpClient, ClientKindsHaveTheirLimits) {
    const auto defaults = rest::DefaultClientOptions();
    EXPECT_TRUE(defaults.proxyFromEnvironment);
    EXPECT_EQ(defaults.timeout, 0ms);
    EXPECT_EQ(defaults.responseHeaderTimeout, 0ms);
    EXPECT_EQ(defaults.connectTimeout, 30s);
    EXPECT_EQ(defaults.stallTimeout, 30s);

    const auto perRequest = rest::PerRequestClientOptions();
    EXPECT_FALSE(perRequest.proxyFromEnvironment);
    EXPECT_EQ(perRequest.timeout, 0ms);
    EXPECT_EQ(perRequest.connectTimeout, 30s);
    EXPECT_EQ(perRequest.tlsHandshakeTimeout, 10s);
    EXPECT_EQ(perRequest.responseHeaderTimeout, 10s);
    EXPECT_EQ(perRequest.keepAlive, 30s);
    EXPECT_EQ(perRequest.stallTimeout, 30s);

    // These compare shared_ptr identity: repeated calls must yield the same object, and
    // NewDefaultClient a different one.
    EXPECT_EQ(rest::DefaultClient(), rest::DefaultClient());
    EXPECT_NE(rest::NewDefaultClient(), rest::DefaultClient());
}

TEST(HttpClient, ProxyEnvironmentReachesOnlyTheDefaultClient) {
    RawServer dead("");  // a proxy that drops every connection
    const std::string proxy = "http://127.0.0.1:" + std::to_string(dead.Port());
    // The lower-case name matters here: libcurl does not read the upper-case form of this
    // variable.
    ScopedEnv http("http_proxy", proxy.c_str());
    ScopedEnv https("HTTPS_PROXY", proxy.c_str());
    // The remaining proxy variables are removed so that settings of the machine running the test
    // can neither add a proxy nor exempt the host.
    ScopedEnv all("ALL_PROXY", nullptr);
    ScopedEnv none("no_proxy", nullptr);
    ScopedEnv noneUpper("NO_PROXY", nullptr);
    // A name that only a proxy could make sense of: a direct attempt fails
    // on the name, a proxied one reaches the proxy.
    const std::string url = "http://service.nothing-here.invalid/ping";

    const auto direct = rest::NewPerRequestClient()->Do(get(url));
    ASSERT_FALSE(direct);
    EXPECT_EQ(direct.error().message, "dial tcp: lookup service.nothing-here.invalid: no such host");
    // The lookup error alone shows a direct attempt; the zero count also proves that the proxy was
    // not contacted first.
    EXPECT_EQ(dead.Requests().size(), 0u);

    const auto proxied = rest::NewDefaultClient()->Do(get(url));
    ASSERT_FALSE(proxied);
    // The proxy drops the connection, so this request fails too, but it must not fail on the name,
    // which is the proxy's to resolve.
    EXPECT_EQ(proxied.error().message.find("no such host"), std::string::npos) << proxied.error().message;
    ASSERT_EQ(dead.Requests().size(), 1u);
    // A request sent through an HTTP proxy carries the full URL in its first line, where a direct
    // one would carry only /ping.
    EXPECT_TRUE(dead.Requests()[0].starts_with("GET " + url + " HTTP/1.1")) << dead.Requests()[0];

    // Loopback destinations are reached directly by every client.
    TestServer server;
    server.Route("GET", "/ping", Reply{200, "pong", "text/plain", {}, {}});
    // The proxy variables are still set in this loop. One URL is the server's own and the other
    // uses a name under localhost, so both forms of loopback destination are covered.
    for (const std::string& local : {server.URL() + "/ping", "http://api.localhost:" + std::to_string(server.Port()) + "/ping"}) {
        const auto result = rest::NewDefaultClient()->Do(get(local));
        ASSERT_TRUE(result) << result.error().message;
        EXPECT_EQ(result->Body, "pong");
    }
    // Still the single request from the proxied attempt above, so neither loopback request went
    // through the proxy.
    EXPECT_EQ(dead.Requests().size(), 1u);
}

TEST(HttpClient, ResponseHeaderTimeLimit) {
    RawServer hanging("", RawServer::Mode::Hang);
    auto options = rest::PerRequestClientOptions();
    // Cut from 10 s to keep the test short. The stall limit stays at 30 s, so it cannot be what
    // ends this exchange.
    options.responseHeaderTimeout = 300ms;
    const auto start = std::chrono::steady_clock::now();
    const auto result = rest::NewClient(options)->Do(get(hanging.URL() + "/slow"));
    const auto took = std::chrono::steady_clock::now() - start;
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message, "net/http: timeout awaiting response headers");
    EXPECT_GE(took, 300ms);
    EXPECT_LT(took, 5s);
}

// A loopback listener that never accepts: the kernel completes the
// connection, but nobody ever reads what is sent.
class DeafListener {
public:
    // The zeroed address leaves the port at 0, which lets the kernel pick a free one; getsockname
    // then writes the chosen port back into address. The call to listen is what allows connections
    // to complete without an accept.
    DeafListener() {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(fd_, 4);
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
        // The port is stored in network byte order and must be converted before it is printed in a
        // URL.
        port_ = ntohs(address.sin_port);
    }
    ~DeafListener() { ::close(fd_); }
    std::string Server() const { return "127.0.0.1:" + std::to_string(port_); }

private:
    int fd_ = -1;
    int port_ = 0;
};

// Measures with the steady clock, which changes to the system time do not affect. A fatal ASSERT
// inside run returns only from the lambda, so the caller still gets a duration and goes on to its
// time checks.
std::chrono::steady_clock::duration timed(const std::function<void()>& run) {
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::steady_clock::now() - start;
}

// Stalls one exchange in each of three phases: waiting for the head, receiving the body and
// sending the request. The error must name both the peer and the phase.
TEST(HttpClient, StalledExchangesEndWithThePhaseThatStalled) {
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n";
    RawServer silent("", RawServer::Mode::Hang);
    // The head promises 10 bytes but only 5 follow, so the client has a complete head and is left
    // waiting for the rest of the body.
    RawServer halfBody({head + "01234"}, 0ms, RawServer::Mode::Hang);
    DeafListener deaf;
    // The default options set no response header limit, so that limit cannot end the silent
    // exchange before the stall limit does.
    auto options = rest::DefaultClientOptions();
    options.stallTimeout = 1s;

    const std::string waiting = "the connection to 127.0.0.1:" + std::to_string(silent.Port()) +
                                " stalled: no data for 1 s while waiting for the response headers";
    auto took = timed([&] {
        const auto result = rest::NewClient(options)->Do(get(silent.URL() + "/config"));
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().message, waiting);
    });
    EXPECT_GE(took, 1s);
    EXPECT_LT(took, 5s);

    took = timed([&] {
        const auto result = rest::NewClient(options)->Do(get(halfBody.URL() + "/config"));
        // The head arrived before the stall, so Do succeeds and the failure is found in BodyError.
        ASSERT_TRUE(result) << result.error().message;
        ASSERT_TRUE(result->BodyError);
        EXPECT_EQ(result->BodyError->message, "the connection to 127.0.0.1:" + std::to_string(halfBody.Port()) +
                                                  " stalled: no data for 1 s while receiving the response body");
    });
    EXPECT_LT(took, 5s);

    // A body far larger than the socket buffers, to a peer that reads nothing.
    rest::HttpRequest upload{"POST", "http://" + deaf.Server() + "/oidc/token", {}, std::string(64 << 20, 'x'), {}};
    // The body is 64 << 20 bytes, or 64 MiB. Sending proceeds until the buffers are full, and only
    // then does the second without progress begin.
    took = timed([&] {
        const auto result = rest::NewClient(options)->Do(upload);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().message,
                  "the connection to " + deaf.Server() + " stalled: no data for 1 s while sending the request");
    });
    // Looser than the other bounds, since the time spent filling the buffers comes on top of the
    // one-second limit.
    EXPECT_LT(took, 10s);
}

TEST(HttpClient, TransferThatKeepsMovingIsNeverCut) {
    // Ten bytes over about 2.5 seconds: longer than both the stall limit and
    // the response header limit, but never silent for as long as either.
    std::vector<std::string> pieces{"HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n0"};
    // The first piece already carries '0' after the head, so these nine one-character pieces
    // complete the 10 bytes that Content-Length announces.
    for (char digit = '1'; digit <= '9'; ++digit) pieces.emplace_back(1, digit);
    RawServer trickle(pieces, 280ms, RawServer::Mode::Answer);
    auto options = rest::PerRequestClientOptions();
    // Each pause of 280 ms is well below these limits of 1 s, while nine pauses add up to 2520 ms.
    // A limit wrongly applied to the whole transfer would therefore fail the test.
    options.stallTimeout = 1s;
    options.responseHeaderTimeout = 1s;
    const auto took = timed([&] {
        const auto result = rest::NewClient(options)->Do(get(trickle.URL() + "/config"));
        ASSERT_TRUE(result) << result.error().message;
        // GoogleTest evaluates the streamed text only when the check fails, so an empty BodyError
        // is not dereferenced.
        EXPECT_FALSE(result->BodyError) << result->BodyError->message;
        EXPECT_EQ(result->Body, "0123456789");
    });
    // Guards the test itself: had the pieces arrived all at once, the limits would not have been
    // put to use.
    EXPECT_GE(took, 2s);
}

TEST(HttpClient, OverallTimeLimitOnceSet) {
    TestServer server;
    server.Route("GET", "/slow", Reply{200, "late", "text/plain", {}, 3s});
    // A separate client is needed because SetTimeout lasts for all later exchanges and would
    // otherwise stay on the shared default client. This configuration has no response header limit
    // and a stall limit of 30 s, so only the 200 ms set next can end the exchange before the 3 s
    // reply.
    auto client = rest::NewDefaultClient();
    client->SetTimeout(200ms);
    const auto result = client->Do(get(server.URL() + "/slow"));
    ASSERT_FALSE(result);
    EXPECT_NE(result.error().message.find("Timeout"), std::string::npos) << result.error().message;
}

TEST(HttpClient, TransportFailures) {
    RawServer closed("");
    // The port is read while the server exists, and the server is destroyed as the lambda returns.
    // What remains is a port number with no listener of this test behind it, for the refused case.
    const int deadPort = [] {
        RawServer gone("");
        return gone.Port();
    }();
    struct Case {
        const char* name;
        std::string url;
        const char* want;  // the whole text, or a part after '~'
    };
    const Case cases[] = {
        {"name that does not resolve", "http://nothing-here.invalid:8080/x", "dial tcp: lookup nothing-here.invalid: no such host"},
        {"refused", "http://127.0.0.1:" + std::to_string(deadPort) + "/", "~Couldn't connect to server"},
        {"closed without an answer", closed.URL() + "/", "~Server returned nothing"},
        {"not HTTP", "ftp://127.0.0.1/x", "unsupported protocol scheme \"ftp\""},
        {"no scheme", "127.0.0.1/x", "unsupported protocol scheme \"\""},
        {"no host", "http:///x", "http: no Host in request URL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = rest::NewPerRequestClient()->Do(get(c.url));
        ASSERT_FALSE(result);
        const std::string want = c.want;
        // For example, "~Server returned nothing" drops the '~' and looks for the rest anywhere in
        // the message, while a text without the mark must match in full.
        if (want.starts_with('~')) {
            EXPECT_NE(result.error().message.find(want.substr(1)), std::string::npos) << result.error().message;
        } else {
            EXPECT_EQ(result.error().message, want);
        }
    }
}

TEST(HttpClient, MissingLibraryIsReportedOnTheFirstRequest) {
    auto options = rest::DefaultClientOptions();
    options.library = "libcurl-missing-for-test.so.9";
    // NewClient succeeds even with a bad library name, as loading waits for the first Do. The
    // address is never reached because loading fails first.
    const auto result = rest::NewClient(options)->Do(get("http://127.0.0.1:1/"));
    ASSERT_FALSE(result);
    // Only the start is compared; the reason for the failed load follows the colon.
    EXPECT_TRUE(result.error().message.starts_with("cannot load the HTTP library libcurl-missing-for-test.so.9: "))
        << result.error().message;
}

TEST(HttpClient, InvalidHeadersAreRefusedWithoutTheirValues) {
    TestServer server;
    auto request = get(server.URL() + "/");
    // Sent as is, the line break would end X-Token and begin a second header, X-Injected. The
    // expected error names the header but leaves out the value, which may be a credential.
    request.Header.Set("X-Token", "secret\r\nX-Injected: 1");
    auto result = rest::NewPerRequestClient()->Do(request);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message, "net/http: invalid header field value for \"X-Token\"");

    request = get(server.URL() + "/");
    // The space makes this an invalid token, so Header stores the name unchanged and the client
    // has to refuse it.
    request.Header.Set("Bad Name", "v");
    result = rest::NewPerRequestClient()->Do(request);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message, "net/http: invalid header field name \"Bad Name\"");
    // Covers both requests: each was refused before anything reached the server.
    EXPECT_EQ(server.RequestCount(), 0u);
}

TEST(HttpClient, ResponseHeadAndBodyTargets) {
    TestServer server;
    // 6 << 20 is 6,291,456 bytes.
    const std::string big(6 << 20, 'x');
    server.Route("GET", "/big", Reply{200, big, "application/json", {{"X-Trace", "t1"}}, {}});

    const auto collected = rest::NewPerRequestClient()->Do(get(server.URL() + "/big"));
    ASSERT_TRUE(collected) << collected.error().message;
    EXPECT_EQ(collected->StatusCode, 200);
    EXPECT_EQ(collected->Status, "200 OK");
    EXPECT_EQ(collected->Header.Get("x-trace"), "t1");
    // Comparing inside EXPECT_TRUE keeps a failure from printing both 6 MiB texts, as EXPECT_EQ
    // would.
    EXPECT_TRUE(collected->Body == big);

    // BodyTarget holds only a pointer to the sink, so the stream has to outlive the call to Do.
    std::ostringstream sink;
    const auto streamed = rest::NewPerRequestClient()->Do(
        get(server.URL() + "/big"), [&](const rest::HttpResponse&) { return rest::BodyTarget::Stream(sink); });
    ASSERT_TRUE(streamed);
    EXPECT_TRUE(streamed->Body.empty());
    EXPECT_TRUE(sink.str() == big);

    const auto discarded = rest::NewPerRequestClient()->Do(
        get(server.URL() + "/big"), [](const rest::HttpResponse&) { return rest::BodyTarget::Discard(); });
    ASSERT_TRUE(discarded);
    // Dropping the connection with the body unread is the requested outcome here, so it must not
    // be reported as a body failure.
    EXPECT_FALSE(discarded->BodyError);
    EXPECT_TRUE(discarded->Body.empty());
}

// Follows a chain of two redirects: POST /moved answers 303 to /here on the same server, and /here
// answers 302 to /final on the other one. Authorization must survive the first step and be gone
// after the second, while Accept survives both.
TEST(HttpClient, RedirectsKeepCredentialsOnlyWithinTheOrigin) {
    TestServer other;
    other.Route("GET", "/final", Reply{200, "elsewhere", "text/plain", {}, {}});
    TestServer server;
    server.Route("POST", "/moved", Reply{303, "", "text/plain", {{"Location", "/here"}}, {}});
    server.Route("GET", "/here", Reply{302, "", "text/plain", {{"Location", other.URL() + "/final"}}, {}});
    server.Route("GET", "/loop", Reply{302, "", "text/plain", {{"Location", "/loop"}}, {}});

    auto request = rest::HttpRequest{"POST", server.URL() + "/moved", {}, "payload", {}};
    request.Header.Set("Authorization", "Bearer secret");
    request.Header.Set("Accept", "text/plain");
    const auto result = rest::NewPerRequestClient()->Do(request);
    ASSERT_TRUE(result) << result.error().message;
    EXPECT_EQ(result->Body, "elsewhere");

    // Index 0 is the POST to /moved, so index 1 is the request that followed the first redirect.
    const auto here = server.Requests().at(1);
    EXPECT_EQ(here.Method, "GET");
    EXPECT_EQ(here.Header("Authorization"), "Bearer secret");
    // A 303 turns the POST into a GET, and the payload must not travel with it.
    EXPECT_EQ(here.Body, "");
    const auto final = other.LastRequest();
    EXPECT_FALSE(final.HasHeader("Authorization"));
    EXPECT_EQ(final.Header("Accept"), "text/plain");

    const auto loop = rest::NewPerRequestClient()->Do(get(server.URL() + "/loop"));
    ASSERT_FALSE(loop);
    // The count is the default maxRedirects; /loop points to itself, so only that limit ends the
    // exchange.
    EXPECT_EQ(loop.error().message, "stopped after 10 redirects");
}

TEST(HttpClient, CertificatesAreAlwaysVerified) {
    testsupport::TestAuthority authority;
    TestServer server(authority.CertFile, authority.KeyFile);
    server.Route("GET", "/secure", Reply{200, "trusted", "text/plain", {}, {}});
    const std::string port = std::to_string(server.Port());
    struct Case {
        const char* name;
        const char* certFile;
        const char* certDir;
        std::string url;
        bool wantOK;
    };
    // The first two rows supply the test authority in different ways and must succeed. The third
    // leaves it out, so the chain has no known root; the fourth supplies it but asks for a host
    // name that the certificate does not cover.
    const Case cases[] = {
        {"authority given as a file", authority.CAFile.c_str(), nullptr, "https://localhost:" + port + "/secure", true},
        {"authority in a hashed directory", nullptr, authority.HashedDir.c_str(), "https://api.localhost:" + port + "/secure", true},
        {"system store only", nullptr, nullptr, "https://localhost:" + port + "/secure", false},
        {"name not in the certificate", authority.CAFile.c_str(), nullptr, "https://127.0.0.1:" + port + "/secure", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A nullptr in the table removes the variable, so a value from the outer environment or an
        // earlier row cannot supply an authority. Both are in place before the clients are
        // created.
        ScopedEnv file("SSL_CERT_FILE", c.certFile);
        ScopedEnv dir("SSL_CERT_DIR", c.certDir);
        // Both configurations run through each row, since neither may relax verification.
        for (const auto& client : {rest::NewPerRequestClient(), rest::NewDefaultClient()}) {
            const auto result = client->Do(get(c.url));
            if (c.wantOK) {
                ASSERT_TRUE(result) << result.error().message;
                EXPECT_EQ(result->Body, "trusted");
            } else {
                ASSERT_FALSE(result);
                EXPECT_NE(result.error().message.find("SSL"), std::string::npos) << result.error().message;
            }
        }
    }
}

}  // namespace
