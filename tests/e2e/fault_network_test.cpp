// Network faults end to end: the real plug-in against halvo-sim answering
// badly, slowly or not at all. Every fault must end the command with a clear
// message and status 1 within its time limit, never a hang or a crash.

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <future>
#include <string>
#include <vector>

#include "sdk/common/time/rfc3339.h"
#include "plugin_home.h"
#include "support/e2e.h"
#include "support/raw_server.h"
#include "support/test_authority.h"
#include "support/test_server.h"

namespace {

using e2e::PluginHome;
using testsupport::HalvoSim;
using testsupport::RunResult;
using Clock = std::chrono::steady_clock;

// Runs the plug-in as a child process against servers that misbehave and checks its exit status,
// the text it prints and, where it matters, the time or memory it took. Small builders turn a path
// with a status or an action into the JSON fault objects that the simulator takes. Tests that need
// a body of their own making point the plug-in elsewhere by writing the api-endpoint setting into
// its home. The order is the same throughout: start the server, build the home on it, set faults
// or settings, then run the command.
std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        // Only quotes and backslashes are escaped, so a"b becomes "a\"b". Text with a newline or
        // another control character would not give valid JSON.
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

// The body goes in as raw JSON: a plain text has to pass through quoted() first, while an object
// such as a service error is handed over as it is. The path and the type are not escaped, so they
// must not hold quotes or backslashes.
std::string answer(const std::string& path, int status, const std::string& jsonBody, const std::string& type) {
    return R"({"method":"GET","path":")" + path + R"(","status":)" + std::to_string(status) + R"(,"body":)" + jsonBody +
           R"(,"contentType":")" + type + R"("})";
}

// A fault without a status. For GET, /v1/clusters and close it gives
// {"method":"GET","path":"/v1/clusters","action":"close"}.
std::string action(const std::string& method, const std::string& path, const std::string& what) {
    return R"({"method":")" + method + R"(","path":")" + path + R"(","action":")" + what + R"("})";
}

// A finished run with the wall-clock seconds it took, so that one assertion block can check both.
struct Timed {
    RunResult run;
    double seconds;
};

// The steady clock is read before the child is started and again after it has ended, so the figure
// includes process start-up. Changes to the system's time of day do not disturb it.
Timed timedRun(const PluginHome& home, const std::vector<std::string>& args, const testsupport::Headers& env = {}) {
    const auto start = Clock::now();
    RunResult run = home.Run(args, "", env);
    return {std::move(run), std::chrono::duration<double>(Clock::now() - start).count()};
}

const std::string HTMLPage = "<html><head><title>Bad Gateway</title></head><body>upstream gone</body></html>";

TEST(NetworkFaults, ErrorStatusesWithoutAServiceErrorShowTheCode) {
    HalvoSim sim;
    PluginHome home(sim);
    // The redirects 301 and 302 belong to the list because the command has to report them by their
    // number like the other failures. The fault gives them no target to follow.
    for (int status : {301, 302, 401, 403, 404, 429, 500, 502, 503}) {
        SCOPED_TRACE(status);
        // Starts the round with no fault left from the previous status, which would match the same
        // path.
        sim.ClearFaults();
        sim.SetFaults(answer("/v1/clusters", status, quoted(HTMLPage), "text/html"));
        RunResult run = home.Run({"clusters"});
        EXPECT_EQ(run.Status, 1);
        EXPECT_EQ(run.Out,
                  "Listing clusters...\nFAILED\nReceived unexpected response code: " + std::to_string(status) + "\n\n\n");
        EXPECT_EQ(run.Err, "");
    }
}

TEST(NetworkFaults, ServiceErrorsShowDescriptionCodeAndIncident) {
    HalvoSim sim;
    PluginHome home(sim);
    for (int status : {401, 403, 404, 429, 500, 503}) {
        SCOPED_TRACE(status);
        sim.ClearFaults();
        // The body is a JSON object here, so it is passed without quoted(). Its description, code
        // and incident ID are the parts the expected output is built from; the type does not
        // appear there.
        sim.SetFaults(answer("/v1/clusters", status,
                             R"({"incidentID":"inc-7","code":"E42","description":"Try later.","type":"General"})",
                             "application/json"));
        RunResult run = home.Run({"clusters"});
        EXPECT_EQ(run.Status, 1);
        EXPECT_EQ(run.Out, "Listing clusters...\nFAILED\n\nTry later. (E42)\nIncident ID: inc-7\n\n");
    }
}

TEST(NetworkFaults, SuccessWithHtmlIsAFailure) {
    HalvoSim sim;
    PluginHome home(sim);
    sim.SetFaults(answer("/v1/clusters", 200, quoted(HTMLPage), "text/html"));
    RunResult run = home.Run({"clusters"});
    EXPECT_EQ(run.Status, 1);
    // Only the beginning is fixed, because the wording of the decoding error is not what this test
    // is about. The search for OK below makes sure that success was not announced as well.
    EXPECT_TRUE(run.Out.starts_with("Listing clusters...\nFAILED\n")) << run.Out;
    EXPECT_EQ(run.Out.find("OK\n"), std::string::npos) << run.Out;
}

// Lists are decoded while they arrive, yet a fault anywhere in one still
// fails the command before any of it is shown.
TEST(NetworkFaults, ListBrokenAfterManyGoodElementsShowsNoTable) {
    HalvoSim sim;
    PluginHome home(sim);
    testsupport::TestServer service;
    // About 72 bytes for one element make roughly 1.4 MB of good list before the broken element.
    // The comma after each element lets that last one follow directly.
    std::string clusters = "[";
    for (int i = 0; i < 20000; ++i) {
        clusters += R"({"id":"c)" + std::to_string(i) + R"(","name":"cluster-)" + std::to_string(i) +
                    R"(","state":"normal","workerCount":1},)";
    }
    std::string workers = "[";
    for (int i = 0; i < 5000; ++i) workers += R"({"id":"w)" + std::to_string(i) + R"(","state":"normal"},)";
    // The last cluster has a colon with no value behind it, and the last worker below lacks the
    // comma between two pairs. The two mistakes lead to the two different messages expected
    // further down.
    service.Route("GET", "/v1/clusters", testsupport::Reply{200, clusters + R"({"id":"last","name":}])"});
    service.Route("GET", "/v1/clusters/c1/workers", testsupport::Reply{200, workers + R"({"id":"last" "state":""}])"});
    // The simulator still serves the home's login, while the service calls now go to the test
    // server.
    home.WriteSettings(R"({"api-endpoint":")" + service.URL() + R"("})");

    RunResult listed = home.Run({"clusters"});
    EXPECT_EQ(listed.Status, 1);
    EXPECT_EQ(listed.Out, "Listing clusters...\nFAILED\ninvalid character '}' looking for beginning of value\n\n\n");
    RunResult workersListed = home.Run({"workers", "c1"});
    EXPECT_EQ(workersListed.Status, 1);
    EXPECT_EQ(workersListed.Out,
              "Listing cluster workers...\nFAILED\ninvalid character '\"' after object key:value pair\n\n\n");
}

TEST(NetworkFaults, ErrorStatusWithALargeHtmlBody) {
    HalvoSim sim;
    PluginHome home(sim);
    testsupport::TestServer service;
    // 20 << 20 is 20,971,520 bytes of filler, more than the 16 MB limit on a single value. The
    // command must still report the status code, not the size, and print none of the page.
    const std::string page = "<html><body>" + std::string(20 << 20, 'x') + "</body></html>";
    service.Route("GET", "/v1/clusters", testsupport::Reply{502, page, "text/html"});
    home.WriteSettings(R"({"api-endpoint":")" + service.URL() + R"("})");
    RunResult run = home.Run({"clusters"});
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Out, "Listing clusters...\nFAILED\nReceived unexpected response code: 502\n\n\n");
}

TEST(NetworkFaults, ConnectionLostBeforeOrDuringTheAnswer) {
    HalvoSim sim({"--clusters", "3"});
    PluginHome home(sim);
    for (const char* what : {"close", "close-mid-body"}) {
        SCOPED_TRACE(what);
        sim.ClearFaults();
        sim.SetFaults(action("GET", "/v1/clusters", what));
        RunResult run = home.Run({"clusters"});
        EXPECT_EQ(run.Status, 1);
        EXPECT_TRUE(run.Out.starts_with("Listing clusters...\nFAILED\n")) << run.Out;
        // The comparison text is the output with an empty reason, so anything longer proves that
        // some reason was printed without fixing its words.
        EXPECT_GT(run.Out.size(), std::string("Listing clusters...\nFAILED\n\n\n").size()) << "the reason is shown";
        EXPECT_EQ(run.Out.find("OK\n"), std::string::npos) << run.Out;
    }
}

// A read that runs into a time limit is tried again, three attempts in all
// with pauses of 0.5 s and 1 s between them, so the command ends after three
// header limits.
TEST(NetworkFaults, ServiceHangingAfterTheRequestEndsAtTheHeaderLimit) {
    HalvoSim sim;
    PluginHome home(sim);
    sim.SetFaults(action("GET", "/v1/clusters", "hang"));
    testsupport::RunOptions options = home.Options();
    // Longer than the 60 seconds checked below, so a command that is merely too slow fails on its
    // time and is not killed first.
    options.Timeout = std::chrono::seconds(90);
    const auto start = Clock::now();
    const RunResult run = home.Run({"clusters"}, options);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    EXPECT_FALSE(run.TimedOut);
    EXPECT_EQ(run.Status, 1);
    EXPECT_TRUE(run.Out.starts_with("Listing clusters...\nFAILED\n")) << run.Out;
    // Three waits of at least 9.5 s and the pauses of 0.5 s and 1 s add up to 30 s. A command that
    // gave up after two attempts would stay below that.
    EXPECT_GE(seconds, 3 * 9.5 + 1.5);
    EXPECT_LT(seconds, 60);
    // One recorded request for each attempt shows that the retries really reached the server.
    EXPECT_EQ(e2e::ServiceRequests(sim).size(), 3u);
    sim.ClearFaults();
}

// The peak resident size of the largest child waited for so far, in bytes.
long largestChildBytes() {
    rusage usage{};
    // The figure is a maximum over the children this process has waited for and cannot be reset,
    // so a larger child of an earlier test in the same process would raise it.
    getrusage(RUSAGE_CHILDREN, &usage);
    // Linux reports this value in kilobytes, hence the factor.
    return usage.ru_maxrss * 1024L;
}

TEST(NetworkFaults, FiftyMegabyteAnswerIsReadInProportionalMemory) {
    HalvoSim sim;
    PluginHome home(sim);
    // Ten elements of 5 MB each: each one spans many reads, and all of them
    // stay below the limit for one element.
    constexpr std::size_t size = 50 * 1024 * 1024, elements = 10;
    std::string answer = "[";
    // With size / elements an element carries 5,242,880 bytes of padding, below the 16 MB limit
    // for one list element although the whole answer is far above it.
    for (std::size_t i = 0; i < elements; ++i) {
        answer += (i ? "," : "") + std::string(R"({"id":"c-big","name":"big","state":"normal","workerCount":1,"padding":")") +
                  std::string(size / elements, 'x') + R"("})";
    }
    testsupport::TestServer service;
    service.Route("GET", "/v1/clusters", testsupport::Reply{200, answer + "]"});
    home.WriteSettings(R"({"api-endpoint":")" + service.URL() + R"("})");
    RunResult run = home.Run({"clusters"});
    EXPECT_EQ(run.Status, 0) << run.Out.substr(0, 300);
    EXPECT_NE(run.Out.find("\nbig "), std::string::npos) << run.Out.substr(0, 300);
    // Ten short rows fit easily. A larger output would mean that the padding had leaked into the
    // table.
    EXPECT_LT(run.Out.size(), 2000u);
    const long peak = largestChildBytes();
    std::printf("peak resident size of the plug-in: %ld MB\n", peak >> 20);
    // Eight times 50 MB allows 400 MB, room for buffers and copies but not for growth without
    // bound.
    EXPECT_LT(peak, static_cast<long>(8 * size)) << "memory grows with the answer, not beyond";
}

// Answers that never end: each command stops reading at the limit of what
// it holds and names the limit, instead of growing until memory runs out.
TEST(NetworkFaults, EndlessAnswersEndAtTheirLimit) {
    HalvoSim sim;
    PluginHome home(sim);
    // No Content-Length is given, so the body lasts until the connection closes and the client
    // cannot reject it by its announced size.
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n\r\n";
    // This block is repeated inside a string that was opened and is not closed, so the value grows
    // without an end.
    const std::string name(64 * 1024, 'A');
    // The block is filled with whole elements, each with its comma, so that repeating it gives a
    // valid list across every seam.
    std::string clusters;
    while (clusters.size() < 64 * 1024) clusters += R"({"id":"c","name":"c","state":"normal","workerCount":1},)";
    constexpr std::uint64_t megabyte = 1 << 20;
    // One endless answer: start opens the JSON, repeated continues it, and limit is the number of
    // bytes at which the command has to stop. The expected text is kept apart for the two output
    // streams.
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string start, repeated;
        std::uint64_t limit;
        std::string out, err;
    };
    // The first two cases overrun one value of 16 MB, in a list and on its own. With --json the
    // whole answer counts, up to 256 MB, and the failure goes to the error stream so that a script
    // reading standard output gets nothing.
    const Case cases[] = {
        {"a cluster's name", {"clusters"}, R"([{"id":"c1","name":")", name, 16 * megabyte,
         "Listing clusters...\nFAILED\nanswer too large: a list element exceeds the limit of 16 MB\n\n\n", ""},
        {"one cluster", {"cluster-get", "c1"}, R"({"id":"c1","name":")", name, 16 * megabyte,
         "Retrieving cluster c1...\nFAILED\nanswer too large: a single value exceeds the limit of 16 MB\n\n\n", ""},
        {"a list for a script", {"clusters", "--json"}, "[", clusters, 256 * megabyte, "",
         "FAILED\nanswer too large: the whole answer exceeds the limit of 256 MB\n\n\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The last argument lies well above the bound checked below: 96 MB against 48 MB for the
        // small limit, 576 MB against 288 MB for the large one.
        testsupport::RawServer service(head + c.start, c.repeated, 2 * c.limit + 64 * megabyte);
        home.WriteSettings(R"({"api-endpoint":")" + service.URL() + R"("})");
        const Timed t = timedRun(home, c.args);
        EXPECT_FALSE(t.run.TimedOut);
        EXPECT_EQ(t.run.Status, 1);
        EXPECT_EQ(t.run.Out, c.out);
        EXPECT_EQ(t.run.Err, c.err);
        // The count is taken at the sender, so it includes bytes still under way in socket buffers
        // when the client stopped. The 32 MB leave room for them.
        EXPECT_LT(service.RepeatedBytesSent(), c.limit + 32 * megabyte) << "reading ended at the limit";
    }
}

// The limits lie far above real answers: 100,000 clusters are about 40 MB.
TEST(NetworkFaults, AHundredThousandClustersAreListed) {
    HalvoSim sim;
    PluginHome home(sim);
    std::string clusters = "[";
    for (int i = 0; i < 100000; ++i) {
        // Counting from 1000000 keeps the number at seven digits up to 1099999, so all the IDs
        // have the same length.
        clusters += (i ? "," : "") + std::string(R"({"id":"7c747fbeafa201e4f8bb1201)") + std::to_string(1000000 + i) +
                    R"(","name":"cluster-)" + std::to_string(i) +
                    R"(","region":"us-south","dataCenter":"dal10","location":"Dallas","createdDate":)"
                    R"("2026-12-15T04:21:01+0000","modifiedDate":"2026-12-15T04:21:01+0000","state":"normal",)"
                    R"("masterURL":"https://dal10.pelorin.example:32360","ingressHostname":"c.dal10.pelorin.example",)"
                    R"("ingressSecretName":"c","workerCount":2,"isPaid":true,"serverURL":"https://dal10.example:32360"})";
    }
    clusters += "]";
    // Checks the premise first: with a smaller body the rest would pass without showing anything
    // about large answers.
    ASSERT_GT(clusters.size(), 40u * 1000 * 1000);
    testsupport::TestServer service;
    service.Route("GET", "/v1/clusters", testsupport::Reply{200, clusters});
    home.WriteSettings(R"({"api-endpoint":")" + service.URL() + R"("})");
    const RunResult table = home.Run({"clusters"});
    EXPECT_EQ(table.Status, 0) << table.Out.substr(0, 300);
    // One line for each cluster and three more around them, so a lost or doubled row changes the
    // count.
    EXPECT_EQ(std::count(table.Out.begin(), table.Out.end(), '\n'), 100000 + 3);
    const RunResult script = home.Run({"clusters", "--json"});
    EXPECT_EQ(script.Status, 0) << script.Err;
    EXPECT_GT(script.Out.size(), clusters.size());
    // The body served has no line breaks, so this ending shows that the list was laid out anew and
    // written to its end.
    EXPECT_TRUE(script.Out.ends_with("\n]\n"));
}

int closedLoopbackPort() {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    // The port stays 0 from the zero initialisation, which makes bind choose a free one.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
    // Reads back the port that bind chose; without this the structure would still hold 0. The
    // socket does not listen at any time, so once it is closed a connection to the port is
    // refused.
    getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
    close(s);
    return ntohs(address.sin_port);
}

TEST(NetworkFaults, ConnectionRefused) {
    HalvoSim sim;
    PluginHome home(sim);
    home.WriteSettings(R"({"api-endpoint":"http://127.0.0.1:)" + std::to_string(closedLoopbackPort()) + R"("})");
    Timed t = timedRun(home, {"clusters"});
    EXPECT_EQ(t.run.Status, 1);
    EXPECT_TRUE(t.run.Out.starts_with("Listing clusters...\nFAILED\n")) << t.run.Out;
    // Leaves out the first letter so that both Connect and connect match.
    EXPECT_NE(t.run.Out.find("onnect"), std::string::npos) << t.run.Out;
    // Well below the 30 s that three header limits take: a refusal comes at once and must not be
    // waited out.
    EXPECT_LT(t.seconds, 20);
}

TEST(NetworkFaults, UntrustedCertificateFailsEvenWhenValidationIsSkipped) {
    testsupport::TestAuthority authority;
    HalvoSim platform;
    PluginHome home(platform);
    // A second simulator serves HTTPS with a certificate that the system does not trust, while the
    // first one stands behind the home's login.
    HalvoSim sim({"--cert", authority.CertFile, "--key", authority.KeyFile});
    const std::string endpoint = "https://localhost:" + std::to_string(sim.Port());

    RunResult api = home.Run({"api", "--skip-ssl-validation", endpoint});
    EXPECT_EQ(api.Status, 1);
    EXPECT_NE(api.Out.find("FAILED\nThe endpoint could not be accessed: " + endpoint + "\n"), std::string::npos)
        << api.Out;
    // The flag is stored although the command failed. That makes the next run meaningful: it has
    // the flag in its settings and still must refuse the certificate.
    EXPECT_EQ(home.Setting("api-skip-ssl-validation"), json::Value(true));

    RunResult clusters = home.Run({"clusters"});
    EXPECT_EQ(clusters.Status, 1);
    EXPECT_TRUE(clusters.Out.starts_with("Listing clusters...\nFAILED\n")) << clusters.Out;

    // Once its authority is trusted the same server answers (this one knows
    // nothing of the platform's tokens, so its answer is a service error).
    RunResult trusted = home.Run({"clusters"}, "", {{"SSL_CERT_FILE", authority.CAFile}});
    EXPECT_NE(trusted.Out.find("\nIncident ID: "), std::string::npos) << trusted.Out;
}

// The requests that have no overall time limit (only the update check's own
// request has one) end when the server goes silent for 30 seconds.
// The three run side by side, so the suite waits for the limit only once.
TEST(NetworkFaults, SilentServerEndsEveryRequestAtTheStallLimit) {
    HalvoSim sim({"--clusters", "1"});
    const std::string settings = R"({"api-endpoint":")" + sim.URL() +
                                 R"(","latest-version":"0.1.217","latest-version-checked":")" +
                                 timing::FormatRFC3339(std::chrono::system_clock::now()) + R"("})";
    // The commands run at the same time, so each has a home of its own. Otherwise the expired
    // token meant for one would reach the others.
    PluginHome download(sim), renewal(sim), endpoint(sim);
    for (const PluginHome* home : {&download, &renewal, &endpoint}) home->WriteSettings(settings);
    // The refresh token comes from a valid set and the access token from one that ended 60 seconds
    // ago. This pair makes the command ask for a renewal before it can list clusters.
    const testsupport::SimTokens fresh = sim.IssueTokens();
    const testsupport::SimTokens expired = sim.IssueTokens(-60);
    e2e::WriteFile(renewal.Nubira() / "config.json",
                   R"({"Region":"us-south","IAMToken":"Bearer )" + expired.AccessToken + R"(","IAMRefreshToken":")" +
                       fresh.RefreshToken + R"(","Account":{"GUID":"","Name":""}})");
    // One hanging path for each command: the configuration download, the token renewal and the
    // endpoint check.
    sim.SetFaults("[" + action("GET", "/v1/clusters/cluster-1/config", "hang") + "," +
                  action("POST", "/oidc/token", "hang") + "," + action("GET", "/v1/config", "hang") + "]");

    const auto start = [](const PluginHome& home, std::vector<std::string> args) {
        // launch::async forces a thread; the default policy may put the call off until get() and
        // run the three in turn. The home is held by reference, so it must outlive the future,
        // while the arguments are copied.
        return std::async(std::launch::async, [&home, args] {
            auto options = home.Options({{"NUBIRA_TRACE", "true"}});
            options.Timeout = std::chrono::seconds(90);
            const auto begin = Clock::now();
            RunResult run = home.Run(args, options);
            return Timed{std::move(run), std::chrono::duration<double>(Clock::now() - begin).count()};
        });
    };
    auto downloading = start(download, {"cluster-config", "cluster-1"});
    auto renewing = start(renewal, {"clusters"});
    auto checking = start(endpoint, {"api", sim.URL()});
    const Timed config = downloading.get(), clusters = renewing.get(), api = checking.get();
    sim.ClearFaults();

    const std::string server = sim.URL().substr(sim.URL().find("://") + 3);
    const std::string stalled = " stalled: no data for 30 s while waiting for the response headers";
    for (const Timed* t : {&config, &clusters, &api}) {
        EXPECT_FALSE(t->run.TimedOut);
        EXPECT_EQ(t->run.Status, 1);
        // Half a second of tolerance below the 30 s limit. The upper bound of 60 s also rules out
        // a second full wait, which would alone bring the time to 60 s.
        EXPECT_GE(t->seconds, 29.5);
        EXPECT_LT(t->seconds, 60);
    }
    EXPECT_NE(config.run.Out.find("FAILED\nthe connection to " + server + stalled + "\n"), std::string::npos)
        << config.run.Out;
    EXPECT_EQ(clusters.run.Out,
              "Listing clusters...\nFAILED\n"
              "Login token is expired. Please update tokens using 'nb login' and try again\n\n\n");
    // The user sees only the advice to log in again. The stall itself shows in the trace on the
    // error stream, under the host name of the token service but with the same port.
    EXPECT_NE(clusters.run.Err.find("Failed to refresh IAM token: the connection to iam.localhost:" + std::to_string(sim.Port()) + stalled),
              std::string::npos)
        << clusters.run.Err;
    EXPECT_NE(api.run.Out.find("FAILED\nThe endpoint could not be accessed: " + sim.URL() + "\n"), std::string::npos)
        << api.run.Out;
    EXPECT_NE(api.run.Err.find("Request failed with generic error: the connection to " + server + stalled),
              std::string::npos)
        << api.run.Err;
}

}  // namespace
