/*
 * Tests the session end to end: an endpoint built by the Session fixture sends real HTTP requests
 * to a local server, and the tests compare what arrived, what was returned and what was traced.
 * FakeContext holds the stored tokens and decides how renewals are answered, and TokenServices
 * plays the token services from it. The clock is fixed at Now and sleeps are recorded instead of
 * waited for, so token expiry and pauses are exact. Tests change context_ first and then call
 * session(), which builds a Login on those values. Download adds a temporary directory for the
 * tests that write files.
 */
#include "plugin/session/halvo.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "halvo-api/error_response.h"
#include "plugin/session/configuration.h"
#include "sdk/common/encoding/base64.h"
#include "sdk/nubira/trace/logger.h"
#include "support/fake_plugin_context.h"
#include "support/raw_server.h"
#include "support/test_server.h"
#include "support/trace_capture.h"
#include "support/zip_builder.h"

namespace {

namespace fs = std::filesystem;
using testsupport::Reply;
using testsupport::TestServer;
using ::testing::HasSubstr;
using ::testing::Not;

// The session's clock stands still at this second, and token expiries are written relative to it.
constexpr std::int64_t Now = 1'700'000'000;

// Drops the value and keeps the error, so that operations with different result types fit the one
// call signature in OperationsAddressTheirResources.
template <class T>
Status statusOf(const Result<T>& result) {
    if (result) return {};
    return std::unexpected(result.error());
}

// Joins header, claims and a third part with dots, the form of a JWT. The first and last parts are
// the same in every token, so tokens differ only in their claims.
std::string jwt(const std::string& claims) {
    return encoding::Base64URLEncode(R"({"alg":"RS256","typ":"JWT"})") + "." + encoding::Base64URLEncode(claims) +
           ".c2lnbmF0dXJl";
}
// Expires an hour after Now. The marker keeps tokens with the same expiry distinct, so a test can
// tell from a header which token was sent.
std::string validToken(const std::string& marker) {
    return jwt(R"({"exp":)" + std::to_string(Now + 3600) + R"(,"sub":")" + marker + R"("})");
}
// One second past its expiry, the smallest step that makes a token count as expired.
std::string expiredToken(const std::string& marker) {
    return jwt(R"({"exp":)" + std::to_string(Now - 1) + R"(,"sub":")" + marker + R"("})");
}

// The host as the session sees it: stored tokens, and token services that
// answer renewals over HTTP (nextIAM, nextUAA; refused when absent).
class FakeContext : public testsupport::FakePluginContext {
public:
    FakeContext() {
        host->SetAPIEndpoint("https://api.nubira.test");
        // TokenServices answers UAA renewals under this host, so the two must be changed together.
        host->SetAuthenticationEndpoint("https://login.nubira.test");
        // The stored tokens carry their scheme prefix, since they are sent as whole header values;
        // the prefixes differ in case on purpose of neither being lost on the way.
        host->SetIAMToken("Bearer " + validToken("iam-old"));
        host->SetUAAToken("bearer " + validToken("uaa-old"));
        host->SetIAMRefreshToken("refresh-token-secret");
        host->SetUAARefreshToken("uaa-refresh-secret");
        accountID = "account-1";
        org.GUID = "org-1";
        space.GUID = "space-1";
    }

    // Holds the full header value expected after a renewal, prefix included; TokenServices strips
    // the prefix for its JSON answer. Set to nullopt, it makes the service refuse.
    std::optional<std::string> nextIAM = "Bearer " + validToken("iam-new");
    std::optional<std::string> nextUAA = "bearer " + validToken("uaa-new");
    // The UAA token an IAM renewal brings along.
    std::string uaaFromIAM = validToken("uaa-from-iam");
    // Counts the requests that reached each token service, including refused ones.
    int iamRefreshes = 0;
    int uaaRefreshes = 0;
    // Owns the configuration that settings points to, so it must stay in place as long as settings
    // is used.
    std::unique_ptr<pluginsdk::PluginConfig> config;
    // What another process does while this one waits for the renewal lock.
    session::Login::RenewalLocker lockRenewal = [] { return authentication::RenewalLock(); };
};

// The IAM and UAA token services of a FakeContext; other requests (the
// download) go to the network.
class TokenServices : public rest::HttpClient {
public:
    // Keeps a reference, so a change to the context takes effect at the next renewal. Tests reset
    // the context by assigning to it, which leaves the reference valid.
    explicit TokenServices(FakeContext& context) : context_(context) {}

    // Tells the services apart by the exact URL and passes anything else to the system client.
    Result<rest::HttpResponse> Do(const rest::HttpRequest& request, const rest::BodyChooser& chooseBody) override {
        rest::HttpResponse response;
        response.Header.Set("Content-Type", "application/json");
        // For "Bearer abc" the space is at 6 and the text from 7 on is "abc". Without a space,
        // npos + 1 wraps to 0 and the whole text is returned.
        const auto bare = [](const std::string& token) { return token.substr(token.find(' ') + 1); };
        if (request.URL == "https://iam.nubira.test/oidc/token") {
            ++context_.iamRefreshes;
            // The two services refuse in different ways: here with 400 and errorCode/errorDetails,
            // below with 401 and error/error_description. AFailedRenewalSendsNothing expects the
            // same reason in the trace for both.
            response.StatusCode = context_.nextIAM ? 200 : 400;
            response.Body = context_.nextIAM
                                ? R"({"access_token":")" + bare(*context_.nextIAM) + R"(","refresh_token":"refresh-2",)" +
                                      R"("uaa_token":")" + context_.uaaFromIAM +
                                      R"(","uaa_refresh_token":"uaa-refresh-2","token_type":"Bearer"})"
                                : R"({"errorCode":"NBNIM0407E","errorDetails":"refresh refused"})";
        } else if (request.URL == "https://login.nubira.test/oauth/token") {
            ++context_.uaaRefreshes;
            response.StatusCode = context_.nextUAA ? 200 : 401;
            response.Body = context_.nextUAA ? R"({"access_token":")" + bare(*context_.nextUAA) +
                                                   R"(","refresh_token":"uaa-refresh-3","token_type":"bearer"})"
                                             : R"({"error":"invalid-token","error_description":"refresh refused"})";
        } else {
            // Downloads arrive here too, because session() gives this client to every purpose but
            // ServiceRequest.
            return rest::SystemClientFor(rest::Purpose::Other)->Do(request, chooseBody);
        }
        return response;
    }
    void SetTimeout(std::chrono::milliseconds) override {}

private:
    FakeContext& context_;
};

class Session : public ::testing::Test {
protected:

    // A session on the context's current values, pointed at url; renewals go
    // to the context's token services.
    session::HalvoEndpoint session(const std::string& url, rest::ClientFactory httpClient = rest::SystemClientFor) {
        // Replaces the three outside dependencies of the session: the HTTP clients, the clock and
        // the sleep.
        const Runtime runtime{
            .httpClient =
                [this, httpClient = std::move(httpClient)](rest::Purpose purpose) -> std::shared_ptr<rest::HttpClient> {
                // Only service requests use the client a test passes in, so a test can break the
                // network for them and leave renewals working.
                if (purpose == rest::Purpose::ServiceRequest) return httpClient(purpose);
                return std::make_shared<TokenServices>(context_);
            },
            .now = [] { return std::chrono::system_clock::time_point(std::chrono::seconds(Now)); },
            .sleep = [this](std::chrono::milliseconds s) {
                // The cast cuts to whole seconds: 1000 ms is recorded as 1, and 1500 ms would be
                // too.
                sleeps_.push_back(std::chrono::duration_cast<std::chrono::seconds>(s));
            }};
        // The Login is kept in the fixture so that it outlives the returned endpoint. Each call
        // replaces it, so use only the endpoint of the latest call. The lambda looks up
        // lockRenewal when a lock is wanted, not now.
        login_.emplace(context_.HostConfig(), runtime, [this] { return context_.lockRenewal(); });
        session::HalvoEndpoint endpoint(runtime, *login_);
        // Operation paths such as /clusters therefore arrive as /v1/clusters, which is how the
        // tests write their routes.
        endpoint.BaseURL = url + "/v1";
        endpoint.OrgID = "org-1";
        endpoint.SpaceID = "space-1";
        endpoint.AccountID = "account-1";
        return endpoint;
    }

    // Declared before login_ and so destroyed after it, since login_ is built on this context's
    // host.
    FakeContext context_;
    std::optional<session::Login> login_;
    // Not reset by assigning a new FakeContext; tests that loop over cases clear it themselves.
    std::vector<std::chrono::seconds> sleeps_;
    testsupport::TraceCapture trace_;
};

// Splits the head of a raw request into its header lines. The text must contain at least one line
// break, the one that ends the request line.
std::vector<std::string> headerLines(const std::string& raw) {
    std::vector<std::string> lines;
    std::size_t start = raw.find("\r\n") + 2;
    while (true) {
        const std::size_t end = raw.find("\r\n", start);
        // An empty line ends the headers. In "GET / HTTP/1.1\r\nA: b\r\n\r\n" the first line ends
        // at 14, so the search starts at 16; "A: b" ends at 20, the next search starts at 22 and
        // finds a break right there, so the loop stops before any body.
        if (end == std::string::npos || end == start) break;
        lines.push_back(raw.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

// Header lines of the program's own headers, in the order sent.
std::vector<std::string> ownHeaders(const std::string& raw) {
    std::vector<std::string> own;
    for (const std::string& line : headerLines(raw)) {
        // These come with any HTTP request or depend on the client and the body, so comparing them
        // would tie the tests to more than the session's own choices.
        if (line.starts_with("Host:") || line.starts_with("User-Agent:") || line.starts_with("Accept-Encoding:") ||
            line.starts_with("Content-Length:")) {
            continue;
        }
        own.push_back(line);
    }
    return own;
}

// Content-Length must match the two bytes of the body.
const std::string OkEmptyList = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 2\r\n\r\n[]";

// The same endpoint sends both requests, before and after the Tavrix credentials are set, so the
// second list must be the first one plus two headers.
TEST_F(Session, SendsTheHeaderSetInOrderAndSkipsAnEmptyUAAToken) {
    context_.host->SetUAAToken("");  // an IAM-only login
    testsupport::RawServer server(OkEmptyList);
    session::HalvoEndpoint endpoint = session(server.URL());
    ASSERT_TRUE(endpoint.GetAllClusters());

    endpoint.TavrixUsername = "tavrix-user";
    endpoint.TavrixAPIKey = "tavrix-key";
    ASSERT_TRUE(endpoint.GetSubnets());

    const std::vector<std::string> requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_TRUE(requests[0].starts_with("GET /v1/clusters HTTP/1.1\r\n"));
    // The empty UAA token still arrives as a header line, only without a value. Names are compared
    // as they appear on the wire, Uaa rather than the UAA that TokenHeaders() uses.
    const std::vector<std::string> common = {
        "Authorization: " + context_.host->IAMToken(),
        "X-Auth-Uaa-Token:",
        "X-Auth-Refresh-Token: refresh-token-secret",
        "X-Auth-Resource-Org: org-1",
        "X-Auth-Resource-Space: space-1",
        "X-Auth-Resource-Account: account-1",
        "Accept: application/json",
        "Content-Type: application/json",
    };
    EXPECT_EQ(ownHeaders(requests[0]), common);
    std::vector<std::string> withCredentials = common;
    withCredentials.push_back("X-Auth-Tavrix-Username: tavrix-user");
    withCredentials.push_back("X-Auth-Tavrix-Apikey: tavrix-key");
    EXPECT_EQ(ownHeaders(requests[1]), withCredentials);
    // An empty token must not be taken for an expired one, which would start a renewal.
    EXPECT_EQ(context_.uaaRefreshes + context_.iamRefreshes, 0);
    EXPECT_TRUE(sleeps_.empty());
}

TEST_F(Session, GetHalvoEndpointReadsTheContextAndSettings) {
    std::string pattern = (fs::temp_directory_path() / "halvo-settings-XXXXXX").string();
    // mkdtemp replaces the X's in place, so from here on pattern is the name of the new directory.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    context_.config = pluginsdk::NewPluginConfig(pattern + "/config.json");
    context_.settings = context_.config.get();
    ASSERT_TRUE(context_.config->Set("api-endpoint", json::Value("https://pelorin.test")));
    ASSERT_TRUE(context_.config->Set("api-version", json::Value("v2")));
    // Clears environment variables with the names of the settings, so that the shell running the
    // tests cannot influence the result.
    for (const char* name : {"api-endpoint", "api-version"}) ::unsetenv(name);

    // A default Runtime is enough because nothing is sent in this test.
    session::Login login(context_.HostConfig(), Runtime{});
    const session::HalvoEndpoint endpoint = session::GetHalvoEndpoint(context_, Runtime{}, login, "user", "key");
    // By now the endpoint holds its values, and a failed expectation below cannot leave the
    // directory behind.
    fs::remove_all(pattern);
    const std::string iam = context_.host->IAMToken(), uaa = context_.host->UAAToken();
    EXPECT_EQ(login.TokenHeaders(), (session::Login::Headers{{{"Authorization", iam},
                                                               {"X-Auth-UAA-Token", uaa},
                                                               {"X-Auth-Refresh-Token", "refresh-token-secret"}}}));
    EXPECT_EQ(endpoint.BaseURL, "https://pelorin.test/v2");
    EXPECT_EQ(endpoint.OrgID, "org-1");
    EXPECT_EQ(endpoint.SpaceID, "space-1");
    EXPECT_EQ(endpoint.AccountID, "account-1");
    EXPECT_EQ(endpoint.TavrixUsername, "user");
    EXPECT_EQ(endpoint.TavrixAPIKey, "key");
}

// Runs the same list request with different token pairs and checks how often each service was
// asked, how long the session paused and which tokens were sent.
TEST_F(Session, RenewsExpiredTokensBeforeSending) {
    struct Case {
        const char* name;
        std::string uaa, iam;
        int uaaRefreshes, iamRefreshes;
    };
    // A token counts as expired only once its exp is before Now: Now - 1 is renewed, Now itself is
    // still sent. The iat and nbf claims play no part. A token that cannot be decoded is sent
    // unchanged, and so is one behind the prefix "BEARER".
    const Case cases[] = {
        {"both valid", validToken("u"), validToken("i"), 0, 0},
        {"UAA expired", expiredToken("u"), validToken("i"), 1, 0},
        {"IAM expired", validToken("u"), expiredToken("i"), 0, 1},
        {"both expired", expiredToken("u"), expiredToken("i"), 1, 1},
        // A token service whose clock runs ahead: only the expiry counts.
        {"issued a minute ahead", validToken("u"),
         jwt(R"({"exp":)" + std::to_string(Now + 3600) + R"(,"iat":)" + std::to_string(Now + 60) + "}"), 0, 0},
        {"expiring this second", jwt(R"({"exp":)" + std::to_string(Now) + "}"), validToken("i"), 0, 0},
        {"not valid before a second ahead", jwt(R"({"nbf":)" + std::to_string(Now + 1) + "}"), validToken("i"), 0, 0},
        {"capital prefix is not decoded", validToken("u"), "BEARER " + expiredToken("i"), 0, 0},
        {"undecodable tokens are sent as they are", "opaque", "Bearer x.y", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts each case with fresh tokens and zeroed counters.
        context_ = FakeContext();
        context_.host->SetUAAToken("bearer " + c.uaa);
        // Cases that bring their own prefix begin with "B". Tokens from jwt() begin with "e", the
        // Base64 form of the opening brace, and get the usual prefix here.
        context_.host->SetIAMToken(c.iam.starts_with("B") ? c.iam : "Bearer " + c.iam);
        // Read before the session runs, because a renewal can replace the stored values.
        const std::string oldIAM = context_.host->IAMToken(), oldUAA = context_.host->UAAToken();
        sleeps_.clear();
        TestServer server;
        server.Route("GET", "/v1/clusters", Reply{200, "[]"});
        session::HalvoEndpoint endpoint = session(server.URL());
        ASSERT_TRUE(endpoint.GetAllClusters());
        ASSERT_TRUE(endpoint.GetAllClusters());  // renewed tokens are found valid

        EXPECT_EQ(context_.uaaRefreshes, c.uaaRefreshes);
        EXPECT_EQ(context_.iamRefreshes, c.iamRefreshes);
        // One pause of a second belongs to each renewal, so two expired tokens give two entries
        // and valid ones give none.
        EXPECT_EQ(sleeps_, std::vector<std::chrono::seconds>(c.uaaRefreshes + c.iamRefreshes, std::chrono::seconds(1)));
        for (const testsupport::RecordedRequest& sent : server.Requests()) {
            EXPECT_EQ(sent.Header("Authorization"), c.iamRefreshes ? *context_.nextIAM : oldIAM);
            // When only the IAM token was renewed, the old UAA token is still expected, although
            // the IAM answer carried a new one.
            EXPECT_EQ(sent.Header("X-Auth-Uaa-Token"), c.uaaRefreshes ? *context_.nextUAA : oldUAA);
            // Stays the refresh token the session started with, even after a renewal whose answer
            // brought another.
            EXPECT_EQ(sent.Header("X-Auth-Refresh-Token"), "refresh-token-secret");
        }
    }
}

// Another process may renew the login while this one waits for the renewal
// lock: what it stored is used, and the token service is not asked again.
TEST_F(Session, RenewsUnderTheLockAndTakesOverATokenRenewedMeanwhile) {
    // The first pair of flags sets up the stored tokens, the second says what the other process
    // stores, and the numbers are the expected counts.
    struct Case {
        const char* name;
        bool uaaExpired, iamExpired;
        bool uaaRenewedElsewhere, iamRenewedElsewhere;
        int locks, uaaRefreshes, iamRefreshes;
    };
    // Valid tokens must not take the lock at all, and two expired ones share a single lock. After
    // locking, each token is judged on its own: in the fourth case the UAA token is taken over
    // while the IAM token is still renewed here.
    const Case cases[] = {
        {"both valid: no lock", false, false, false, false, 0, 0, 0},
        {"both expired, renewed here", true, true, false, false, 1, 1, 1},
        {"both renewed meanwhile", true, true, true, true, 1, 0, 0},
        {"UAA renewed meanwhile, IAM here", true, true, true, false, 1, 0, 1},
        {"IAM renewed meanwhile", false, true, false, true, 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        context_ = FakeContext();
        if (c.uaaExpired) context_.host->SetUAAToken("bearer " + expiredToken("uaa-old"));
        if (c.iamExpired) context_.host->SetIAMToken("Bearer " + expiredToken("iam-old"));
        const std::string otherUAA = "bearer " + validToken("uaa-other"), otherIAM = "Bearer " + validToken("iam-other");
        int locks = 0;
        // Storing the other process's tokens while the lock is being taken means the session finds
        // them only if it reads the tokens again afterwards. The lambda refers to locals of this
        // pass; the next pass replaces it with the new FakeContext.
        context_.lockRenewal = [&]() -> Result<authentication::RenewalLock> {
            ++locks;
            if (c.uaaRenewedElsewhere) context_.host->SetUAAToken(otherUAA);
            if (c.iamRenewedElsewhere) context_.host->SetIAMToken(otherIAM);
            return authentication::RenewalLock();
        };
        const std::string oldIAM = context_.host->IAMToken(), oldUAA = context_.host->UAAToken();
        sleeps_.clear();
        TestServer server;
        server.Route("GET", "/v1/clusters", Reply{200, "[]"});
        session::HalvoEndpoint endpoint = session(server.URL());
        ASSERT_TRUE(endpoint.GetAllClusters());

        EXPECT_EQ(locks, c.locks);
        EXPECT_EQ(context_.uaaRefreshes, c.uaaRefreshes);
        EXPECT_EQ(context_.iamRefreshes, c.iamRefreshes);
        EXPECT_EQ(sleeps_.size(), static_cast<std::size_t>(c.uaaRefreshes + c.iamRefreshes));
        const testsupport::RecordedRequest sent = server.Requests().at(0);
        // A token stored by the other process comes first, then one renewed here, and otherwise
        // the token from before the request.
        EXPECT_EQ(sent.Header("X-Auth-Uaa-Token"), c.uaaRenewedElsewhere ? otherUAA
                                                   : c.uaaRefreshes      ? *context_.nextUAA
                                                                         : oldUAA);
        EXPECT_EQ(sent.Header("Authorization"), c.iamRenewedElsewhere ? otherIAM
                                                : c.iamRefreshes      ? *context_.nextIAM
                                                                      : oldIAM);
    }
}

// The error from taking the lock must reach the caller word for word, with neither the token
// service nor the Halvo service contacted.
TEST_F(Session, ARenewalLockHeldTooLongSendsNothing) {
    context_.host->SetIAMToken("Bearer " + expiredToken("iam-old"));
    const std::string held = "The login was not renewed: another program holds the lock file /h/token-renewal.lock. "
                             "Try again when it has finished.";
    // Stands for a lock that could not be had; the test itself waits for nothing.
    context_.lockRenewal = [&]() -> Result<authentication::RenewalLock> { return Fail(held); };
    TestServer server;
    session::HalvoEndpoint endpoint = session(server.URL());
    Status result = endpoint.RemoveCluster("c1");
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message, held);
    EXPECT_EQ(context_.iamRefreshes, 0);
    EXPECT_EQ(server.RequestCount(), 0u);
}

TEST_F(Session, AFailedRenewalSendsNothing) {
    // The process ID keeps test runs going on at the same time from using one file name.
    const std::string archive = (fs::temp_directory_path() / ("renewal-refused-" + std::to_string(::getpid()) + ".zip")).string();
    // Four passes: UAA and IAM, each with a plain request and with a download, since both kinds of
    // request must stop at a failed renewal.
    for (const bool download : {false, true}) {
        for (const bool uaa : {true, false}) {
            SCOPED_TRACE(std::string(uaa ? "UAA" : "IAM") + (download ? ", download" : ""));
            context_ = FakeContext();
            // Only the token under test is expired and only its service refuses, so the failure
            // can come from nowhere else.
            uaa ? context_.host->SetUAAToken("Bearer " + expiredToken("x")) : context_.host->SetIAMToken("Bearer " + expiredToken("x"));
            (uaa ? context_.nextUAA : context_.nextIAM) = std::nullopt;
            TestServer server;
            session::HalvoEndpoint endpoint = session(server.URL());
            Status result = download ? endpoint.DownloadBinary("/clusters/c1/config", archive)
                                     : endpoint.RemoveCluster("c1");
            ASSERT_FALSE(result);
            // The user sees the same advice whichever token failed.
            EXPECT_EQ(result.error().message,
                      "Login token is expired. Please update tokens using 'nb login' and try again");
            EXPECT_EQ(server.RequestCount(), 0u);
            // The trace keeps the reason the user's message leaves out.
            EXPECT_THAT(trace_.Text(), HasSubstr(uaa ? "Failed to refresh UAA token: Invalid token: refresh refused"
                                              : "Failed to refresh IAM token: Invalid token: refresh refused"));
            // A download must not leave even an empty file when it stops before sending.
            EXPECT_FALSE(fs::exists(archive));
        }
    }
}

// One operation is given many answers, which covers how any failure is turned into a message or a
// service error record.
TEST_F(Session, ClassifiesAnswers) {
    struct Case {
        const char* name;
        Reply reply;
        std::string error;  // empty for success; a service error's record as JSON
    };
    // A JSON error becomes a record only if it has an incident ID, whatever the case of its keys.
    // Without one, just the status code is reported, so "secret detail" does not reach the user. A
    // redirect is reported, not followed. For a list, null means empty, while an empty body is an
    // error.
    const Case cases[] = {
        {"structured error in any key order and case",
         Reply{404, R"({"Type":"T","DESCRIPTION":"D","incidentid":"I","code":"C"})"},
         R"({"incidentID":"I","code":"C","description":"D","type":"T"})"},
        {"structured error with an incident ID only", Reply{409, R"({"incidentID":"I"})"}, R"({"incidentID":"I"})"},
        {"JSON error without incident ID", Reply{500, R"({"code":"C","description":"secret detail"})"},
         "Received unexpected response code: 500"},
        {"text error", Reply{502, "<html>bad gateway</html>", "text/html"}, "Received unexpected response code: 502"},
        {"redirect", Reply{302, ""}, "Received unexpected response code: 302"},
        {"null list", Reply{200, "null"}, ""},
        {"empty body", Reply{200, ""}, "empty response body"},
        {"wrong shape", Reply{200, R"({"id":"c1"})"}, "json: cannot unmarshal object into value of type array"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestServer server;
        server.Route("GET", "/v1/clusters", c.reply);
        session::HalvoEndpoint endpoint = session(server.URL());
        Result<std::vector<api::Cluster>> clusters = endpoint.GetAllClusters();
        if (c.error.empty()) {
            ASSERT_TRUE(clusters) << clusters.error().message;
            EXPECT_TRUE(clusters->empty());
        } else {
            ASSERT_FALSE(clusters);
            // Null when the error is not a service's record; the plain message is compared then.
            const api::ErrorResponse* record = api::ServiceErrorOf(clusters.error());
            EXPECT_EQ(record ? session::PrintJSON(*record) : clusters.error().message, c.error);
        }
    }
}

// Stands in for the network where a real one cannot be used.
class FailingClient : public rest::HttpClient {
public:
    // With nullopt as the error, Do() fails with an empty message, and the kind is not used.
    explicit FailingClient(std::optional<std::string> error, ErrorKind kind = ErrorKind::Transport)
        : error_(std::move(error)), kind_(kind) {}
    Result<rest::HttpResponse> Do(const rest::HttpRequest&, const rest::BodyChooser&) override {
        if (error_) return Fail(*error_, kind_);
        return Fail("");
    }
    void SetTimeout(std::chrono::milliseconds) override {}

private:
    std::optional<std::string> error_;
    ErrorKind kind_;
};

TEST_F(Session, TransportFailures) {
    // The HostNotFound kind is what selects the friendlier message; the client's own "dial tcp"
    // text must not show up in it.
    session::HalvoEndpoint endpoint = session("https://api.nowhere.invalid", [](rest::Purpose) {
        return std::make_shared<FailingClient>("dial tcp: lookup api.nowhere.invalid: no such host",
                                               ErrorKind::HostNotFound);
    });
    Status result = endpoint.RemoveCluster("c1");
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message,
              "unable to connect to https://api.nowhere.invalid/v1/clusters/c1, please check your Internet Connection");

    // A refused connection comes back as the transport reports it.
    testsupport::RawServer closed("");
    // Uses the system client against a loopback port where no server is expected to listen.
    endpoint = session("http://127.0.0.1:1");
    result = endpoint.RemoveCluster("c1");
    ASSERT_FALSE(result);
    EXPECT_THAT(result.error().message, Not(HasSubstr("unable to connect to")));
    EXPECT_FALSE(result.error().message.empty());
}

// Both tokens start out expired so that the trace covers the renewals as well as the request
// itself.
TEST_F(Session, TraceNeverShowsTokensOrKeys) {
    context_.host->SetUAAToken("bearer " + expiredToken("uaa-old"));
    context_.host->SetIAMToken("Bearer " + expiredToken("iam-old"));
    TestServer server;
    // The cookie puts a secret into the answer's headers, which are traced too.
    server.Route("POST", "/v1/credentials", Reply{200, "", "application/json", {{"Set-Cookie", "session=cookie-secret"}}});
    session::HalvoEndpoint endpoint = session(server.URL());
    endpoint.TavrixUsername = "user";
    endpoint.TavrixAPIKey = "tavrix-api-key-secret";
    ASSERT_TRUE(endpoint.SetCredentials());
    // Without both renewals the search for the new tokens below would prove nothing.
    ASSERT_EQ(context_.iamRefreshes + context_.uaaRefreshes, 2);

    EXPECT_THAT(trace_.Text(), HasSubstr("Updated UAA token successfully, new token is: [PRIVATE DATA HIDDEN]"));
    EXPECT_THAT(trace_.Text(), HasSubstr("Authorization: [[PRIVATE DATA HIDDEN]]"));
    // Cuts at the first dot, because the part before it is the same in every token. What remains,
    // claims and signature, would give the token away even if the prefix were hidden.
    auto jwtBody = [](const std::string& token) { return token.substr(token.find('.')); };
    for (const std::string& secret :
         {jwtBody(expiredToken("uaa-old")), jwtBody(expiredToken("iam-old")), jwtBody(*context_.nextIAM),
          jwtBody(*context_.nextUAA), std::string("refresh-token-secret"), std::string("tavrix-api-key-secret"),
          std::string("cookie-secret")}) {
        EXPECT_THAT(trace_.Text(), Not(HasSubstr(secret)));
    }
    // Values that are not secret must stay readable, so hiding everything would fail here.
    EXPECT_THAT(trace_.Text(), HasSubstr("X-Auth-Resource-Account: [account-1]"));
}

TEST_F(Session, OperationsAddressTheirResources) {
    struct Case {
        const char* name;
        std::function<Status(session::HalvoEndpoint&)> call;
        // Ends with a space, the one before HTTP/1.1, so the whole path is compared: "/workers "
        // does not match "/workers/w1 ".
        const char* requestLine;
        const char* body;
    };
    // The first field has a value that must not turn up in the expected body.
    const api::ClusterWebhook webhook{"ignored", "slack", "https://hooks", "Warning"};
    // The awkward names check the escaping. In "../w" escaping the slash is enough, giving ..%2Fw,
    // while a bare ".." needs its dots escaped as well.
    const Case cases[] = {
        {"cluster", [](auto& e) { return statusOf(e.GetCluster("a/b")); }, "GET /v1/clusters/a%2Fb ", ""},
        {"remove", [](auto& e) { return e.RemoveCluster(".."); }, "DELETE /v1/clusters/%2E%2E ", ""},
        {"subnet", [](auto& e) { return e.AddClusterSubnet("c1", "s 1"); }, "PUT /v1/clusters/c1/subnets/s%201 ", ""},
        {"add workers", [](auto& e) { return e.AddClusterWorkers("c1", 3); }, "POST /v1/clusters/c1/workers ",
         R"({"action":"add","count":3})"},
        {"reload", [](auto& e) { return e.UpdateClusterWorker("c1", "w1", api::Command{"reload", 0}); },
         "PUT /v1/clusters/c1/workers/w1 ", R"({"action":"reload"})"},
        {"remove worker", [](auto& e) { return e.RemoveClusterWorker("c1", "../w"); },
         "DELETE /v1/clusters/c1/workers/..%2Fw ", ""},
        {"bind", [](auto& e) { return statusOf(e.BindServiceToNamespace("c1", "ns", "svc")); },
         "POST /v1/clusters/c1/services ",
         R"({"spaceGUID":"space-1","serviceInstanceGUID":"svc","namespaceID":"ns"})"},
        {"webhook", [&](auto& e) { return e.RegisterWebhook("c1", webhook); }, "POST /v1/clusters/c1/webhooks ",
         R"({"type":"slack","url":"https://hooks","level":"Warning"})"},
        {"machine types", [](auto& e) { return statusOf(e.GetDataCenterMachineTypes("dal10")); },
         "GET /v1/datacenters/dal10/machine-types ", ""},
        {"unset credentials", [](auto& e) { return e.UnsetCredentials(); }, "DELETE /v1/credentials ", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The answer null is only there to complete the exchange. The result of the call is
        // dropped, as the request alone is tested.
        testsupport::RawServer server("HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nnull");
        session::HalvoEndpoint endpoint = session(server.URL());
        (void)c.call(endpoint);
        const std::vector<std::string> requests = server.Requests();
        // Exactly one, so an operation that repeated its request would fail here.
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_TRUE(requests[0].starts_with(c.requestLine)) << requests[0];
        // The blank line before the body is part of the comparison, so a case with an empty body
        // also proves that nothing was sent after the headers.
        EXPECT_TRUE(requests[0].ends_with("\r\n\r\n" + std::string(c.body))) << requests[0];
    }
}

// The refusal must come before the network: the server sees no request from any of the three
// calls, even where only the second parameter is empty.
TEST_F(Session, EmptyPathParametersAreRefused) {
    TestServer server;
    session::HalvoEndpoint endpoint = session(server.URL());
    Status result = endpoint.RemoveCluster("");
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message, "The cluster name or ID must not be empty");
    EXPECT_FALSE(endpoint.RemoveClusterWorker("c1", ""));
    EXPECT_FALSE(endpoint.GetWorker(""));
    EXPECT_EQ(server.RequestCount(), 0u);
}

TEST_F(Session, ResultRulesOfCreateAndWebhook) {
    struct Case {
        const char* name;
        bool webhook;
        std::string body;
        std::string error;
    };
    // Creating a cluster accepts any JSON, but there has to be some. A webhook answer must be a
    // string or null.
    const Case cases[] = {
        {"created", false, R"({"id":"c1"})", ""},
        {"created, empty answer", false, "", "empty response body"},
        {"webhook text", true, R"("registered")", ""},
        {"webhook null", true, "null", ""},
        {"webhook object", true, R"({"a":1})", "json: cannot unmarshal object into value of type string"},
        {"webhook empty", true, "", "empty response body"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestServer server;
        // Answers with 201, so a success status other than 200 is covered as well.
        server.Route("POST", c.webhook ? "/v1/clusters/c1/webhooks" : "/v1/clusters", Reply{201, c.body});
        session::HalvoEndpoint endpoint = session(server.URL());
        Status result = c.webhook ? endpoint.RegisterWebhook("c1", {}) : endpoint.CreateCluster({});
        if (c.error.empty()) {
            EXPECT_TRUE(result) << result.error().message;
        } else {
            ASSERT_FALSE(result);
            EXPECT_EQ(result.error().message, c.error);
        }
    }
}

// Gives each test a new directory under root_, removed afterwards together with whatever the
// download wrote.
class Download : public Session {
protected:
    void SetUp() override {
        Session::SetUp();
        std::string pattern = (fs::temp_directory_path() / "download-test-XXXXXX").string();
        // A fatal failure here keeps the test body from running, so no test works with an empty
        // root_.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
    }
    void TearDown() override {
        fs::remove_all(root_);
        Session::TearDown();
    }
    std::string root_;
};

TEST_F(Download, SendsOnlyTheSessionHeaders) {
    testsupport::RawServer server("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nbytes");
    session::HalvoEndpoint endpoint = session(server.URL());
    // Set so that its absence from the list below means something: downloads leave out the Tavrix
    // headers.
    endpoint.TavrixAPIKey = "not sent";
    ASSERT_TRUE(endpoint.DownloadBinary("/clusters/c1/config", root_ + "/out.zip"));
    const std::vector<std::string> requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_TRUE(requests[0].starts_with("GET /v1/clusters/c1/config HTTP/1.1\r\n"));
    // The order differs from that of the JSON requests, with the account before org and space, and
    // there is no Accept or Content-Type.
    const std::vector<std::string> want = {
        "Authorization: " + context_.host->IAMToken(),
        "X-Auth-Uaa-Token: " + context_.host->UAAToken(),
        "X-Auth-Refresh-Token: refresh-token-secret",
        "X-Auth-Resource-Account: account-1",
        "X-Auth-Resource-Org: org-1",
        "X-Auth-Resource-Space: space-1",
    };
    EXPECT_EQ(ownHeaders(requests[0]), want);
    EXPECT_EQ(context_.iamRefreshes + context_.uaaRefreshes, 0);
    struct stat info{};
    ASSERT_EQ(::stat((root_ + "/out.zip").c_str(), &info), 0);
    // The mask removes the file type bits. What is left must be 0600, readable and writable by the
    // owner alone.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    Status again = endpoint.DownloadBinary("/clusters/c1/config", root_ + "/out.zip");
    ASSERT_FALSE(again) << "an existing file is never overwritten";
    EXPECT_EQ(again.error().message, "open " + root_ + "/out.zip: File exists");
    EXPECT_TRUE(fs::exists(root_ + "/out.zip"));
}

// The download renews expired tokens exactly as every other request does.
TEST_F(Download, RenewsExpiredTokensFirst) {
    // Both tokens are expired, so the download has to pass through both renewals before its single
    // request.
    context_.host->SetIAMToken("Bearer " + expiredToken("iam-old"));
    context_.host->SetUAAToken("bearer " + expiredToken("uaa-old"));
    TestServer server;
    server.Route("GET", "/v1/clusters/c1/config", Reply{200, "bytes", "application/zip"});
    session::HalvoEndpoint endpoint = session(server.URL());
    ASSERT_TRUE(endpoint.DownloadBinary("/clusters/c1/config", root_ + "/out.zip"));
    EXPECT_EQ(context_.uaaRefreshes, 1);
    EXPECT_EQ(context_.iamRefreshes, 1);
    EXPECT_EQ(sleeps_, std::vector<std::chrono::seconds>(2, std::chrono::seconds(1)));
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(server.Requests()[0].Header("Authorization"), *context_.nextIAM);
    EXPECT_EQ(server.Requests()[0].Header("X-Auth-Uaa-Token"), *context_.nextUAA);
    EXPECT_EQ(server.Requests()[0].Header("X-Auth-Refresh-Token"), "refresh-token-secret");
    // The two lines are searched for as one text, so nothing may be traced between the attempt and
    // its success.
    EXPECT_THAT(trace_.Text(), HasSubstr("The UAA token is expired, attempting to refresh\n"
                                  "Updated UAA token successfully, new token is: "));
    EXPECT_THAT(trace_.Text(), HasSubstr("The IAM token is expired, attempting to refresh\n"
                                  "Updated IAM token successfully, new token is: "));
}

TEST_F(Download, StoresTheClusterConfiguration) {
    TestServer server;
    // The archive holds the file in a folder of its own, kubeConfig-c1. That folder is not kept:
    // the file is expected directly under clusters/c1.
    server.Route("GET", "/v1/clusters/c1/config",
                 Reply{200, testsupport::ZipBytes({{"kubeConfig-c1/kube-c1.yml", "apiVersion: v1\n"}}),
                       "application/zip"});
    session::HalvoEndpoint endpoint = session(server.URL());
    Result<std::string> path = endpoint.StoreKubeConfig("c1", root_ + "/clusters");
    ASSERT_TRUE(path) << path.error().message;
    EXPECT_EQ(*path, root_ + "/clusters/c1/kube-c1.yml");
    // The cluster's directory must be the only entry, so neither the archive nor a temporary
    // folder is left beside it.
    EXPECT_EQ(std::vector<fs::path>(fs::directory_iterator(root_ + "/clusters"), {}),
              std::vector<fs::path>{root_ + "/clusters/c1"});
}

TEST_F(Download, ReturnsAnErrorBodyVerbatimAndLeavesNoArchive) {
    TestServer server;
    // Unlike the JSON operations, which report only the status code for a text error, a download
    // returns the text itself, final line break included.
    server.Route("GET", "/v1/clusters/c1/config", Reply{404, "Cluster c1 not found\n", "text/plain"});
    session::HalvoEndpoint endpoint = session(server.URL());
    Result<std::string> path = endpoint.StoreKubeConfig("c1", root_ + "/clusters");
    ASSERT_FALSE(path);
    EXPECT_EQ(path.error().message, "Cluster c1 not found\n");
    // The directory exists by now but must hold nothing from the failed download.
    EXPECT_TRUE(fs::is_empty(root_ + "/clusters"));

    // The parent directory does not exist, so the file cannot be created; the error has to name
    // the path.
    Status refused = endpoint.DownloadBinary("/x", root_ + "/missing-dir/out.zip");
    ASSERT_FALSE(refused);
    EXPECT_THAT(refused.error().message, HasSubstr("missing-dir/out.zip"));
}

}  // namespace
