// Requests tried again in process: the fake client answers each attempt, and
// the harness's sleeper records the pauses instead of waiting.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/command_harness.h"
#include "support/trace_capture.h"

namespace {

using std::chrono::milliseconds;
using testing::HasSubstr;
using testsupport::CommandHarness;
using testsupport::FakeReply;

// One attempt's answer: a reply, or a failure without one.
struct Answer {
    // Decides which half counts: when set, the tests stub the client with this reply, otherwise
    // they make the client fail with the failure below.
    std::optional<FakeReply> reply;
    Error failure{};
};

// A 200 carries an empty JSON list, which the list command accepts. Other statuses carry plain
// text that is no service error record, so the expected message falls back to the status code.
Answer reply(int status, std::vector<std::pair<std::string, std::string>> headers = {}) {
    return {FakeReply{status, status == 200 ? "[]" : "busy", "text/plain", std::move(headers)}};
}
Answer failure(const char* text, ErrorKind kind) { return {std::nullopt, Error(text, kind)}; }

const Answer Listed = reply(200);
// Unlike the replies built above, this body is a service error record, so its description and code
// are expected in the message instead of the status code.
const Answer NotFound = {FakeReply{404, R"({"incidentID":"inc-1","code":"E0301","description":"Not found."})"}};

// Each row runs the same list command against its own sequence of answers. The exit status, the
// number of requests and the exact pauses together show where the attempts ended.
TEST(Retry, AListIsTriedAgainAfterAFailureThatMayPass) {
    struct Case {
        const char* name;
        std::vector<Answer> answers;
        // One entry for each wait between two attempts, so one fewer than the answers: three
        // failures give 500 ms and 1000 ms, and nothing is waited after the last one.
        std::vector<milliseconds> pauses;
        int status;
        // It must follow the FAILED line directly, which is why the 404 text starts with a line
        // break of its own. Not looked at when status is 0.
        const char* message = "";  // of a failure
    };
    // The Retry-After rows cover both sides of the rule: "3" outlasts the 500 ms pause and gives
    // 3000 ms, "0" leaves it at 500 ms, and "11" is over the 10 s limit, so no second request
    // follows. A date is turned into a pause by the harness's clock; 4000 ms means that clock
    // stands at 08:00:00.
    const Case cases[] = {
        {"503 then a list", {reply(503), Listed}, {milliseconds(500)}, 0},
        {"dropped connection then a list",
         {failure("connection reset by peer", ErrorKind::Transport), Listed}, {milliseconds(500)}, 0},
        {"time limit, refused, then a list",
         {failure("timed out", ErrorKind::Timeout), failure("connection refused", ErrorKind::Transport), Listed},
         {milliseconds(500), milliseconds(1000)}, 0},
        {"429 with Retry-After in seconds", {reply(429, {{"Retry-After", "3"}}), Listed}, {milliseconds(3000)}, 0},
        {"503 with Retry-After as a date",
         {reply(503, {{"Retry-After", "Fri, 15 Jan 2027 08:00:04 GMT"}}), Listed}, {milliseconds(4000)}, 0},
        {"Retry-After shorter than the pause", {reply(502, {{"Retry-After", "0"}}), Listed}, {milliseconds(500)}, 0},
        {"a service error record at 503",
         {{FakeReply{503, R"({"incidentID":"inc-9","code":"E1","description":"Busy."})"}}, Listed},
         {milliseconds(500)}, 0},
        {"three failures", {reply(503), reply(502), reply(504)}, {milliseconds(500), milliseconds(1000)}, 1,
         "Received unexpected response code: 504"},
        {"Retry-After beyond the longest pause", {reply(429, {{"Retry-After", "11"}})}, {}, 1,
         "Received unexpected response code: 429"},
        {"404", {NotFound}, {}, 1, "\nNot found. (E0301)"},
        {"500", {reply(500)}, {}, 1, "Received unexpected response code: 500"},
        {"host not found", {failure("dial tcp: lookup pelorin.test: no such host", ErrorKind::HostNotFound)}, {}, 1,
         "unable to connect to https://pelorin.test/v1/clusters, please check your Internet Connection"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new harness for each row, so that stubs, requests and recorded pauses do not carry
        // over.
        CommandHarness h;
        for (const Answer& answer : c.answers) {
            if (answer.reply) {
                h.http.Stub("GET", "/v1/clusters", *answer.reply);
            } else {
                h.http.Fail("GET", "/v1/clusters", answer.failure);
            }
        }
        const auto run = h.Run({"clusters"});
        EXPECT_EQ(run.status, c.status) << run.messages;
        // Fails for an attempt too many as well as for attempts given up too early.
        EXPECT_EQ(h.http.Requests().size(), c.answers.size());
        EXPECT_EQ(h.sleeps, c.pauses);
        if (c.status != 0) {
            EXPECT_THAT(run.messages, HasSubstr(std::string("FAILED\n") + c.message));
        }
    }
}

// Each failure in these rows is one that MayPass accepts, so the method alone accounts for the
// single request.
TEST(Retry, RequestsThatChangeSomethingAreSentOnce) {
    struct Case {
        std::vector<std::string> args;
        const char* method;
        const char* path;
        Answer answer;
        const char* lookup = nullptr;  // a cluster the command reads first
    };
    // The 429 row asks for a pause of 1 s, well within the limit, and still must not be waited out
    // or sent again.
    const Case cases[] = {
        {{"cluster-create", "--name", "c1"}, "POST", "/v1/clusters", reply(503)},
        {{"cluster-create", "--name", "c1"}, "POST", "/v1/clusters", failure("timed out", ErrorKind::Timeout)},
        {{"worker-add", "c1", "1"}, "POST", "/v1/clusters/c1/workers", reply(429, {{"Retry-After", "1"}})},
        {{"worker-reboot", "c1", "w1", "-f"}, "PUT", "/v1/clusters/c1/workers/w1",
         failure("connection reset by peer", ErrorKind::Transport)},
        {{"cluster-rm", "c1", "-f"}, "DELETE", "/v1/clusters/c1", reply(502), "/v1/clusters/c1"},
        {{"credentials-unset"}, "DELETE", "/v1/credentials", reply(504)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.front() + " " + c.method);
        CommandHarness h;
        // The lookup has to succeed, or the command would end before it sends the request under
        // test.
        if (c.lookup) h.http.Stub("GET", c.lookup, {200, R"({"id":"id-1","name":"c1"})"});
        if (c.answer.reply) {
            h.http.Stub(c.method, c.path, *c.answer.reply);
        } else {
            h.http.Fail(c.method, c.path, c.answer.failure);
        }
        const auto run = h.Run(c.args);
        EXPECT_EQ(run.status, 1) << run.messages;
        // Counts by method, because the lookup of cluster-rm is a request too: a GET on the same
        // path as the DELETE.
        EXPECT_EQ(std::ranges::count_if(h.http.Requests(), [&](const rest::HttpRequest& r) { return r.Method == c.method; }), 1);
        EXPECT_TRUE(h.sleeps.empty());
    }
}

// Two different failures and then a list use up all three attempts, so both pauses appear in the
// trace.
TEST(Retry, TheTraceShowsEachAttempt) {
    testsupport::TraceCapture trace;
    CommandHarness h;
    h.http.Stub("GET", "/v1/clusters", reply(503).reply.value());
    h.http.Fail("GET", "/v1/clusters", Error("connection reset by peer", ErrorKind::Transport));
    h.http.Stub("GET", "/v1/clusters", reply(200).reply.value());
    const auto run = h.Run({"clusters"});
    EXPECT_EQ(run.status, 0) << run.messages;
    const std::string& lines = trace.Text();
    // The line joins the attempt number, MaxAttempts, the failure's message and the result of
    // PauseAfter: 500 ms after attempt 1, 1000 ms after attempt 2.
    EXPECT_THAT(lines, HasSubstr("Attempt 1 of 3 failed (Received unexpected response code: 503), trying again in 500 ms\n"));
    EXPECT_THAT(lines, HasSubstr("Attempt 2 of 3 failed (connection reset by peer), trying again in 1000 ms\n"));
    std::size_t requests = 0;
    // Searching on from at + 1 steps past the match just counted; without it the loop would find
    // the same line for ever.
    for (std::size_t at = lines.find("preparing to make request: GET"); at != std::string::npos;
         at = lines.find("preparing to make request: GET", at + 1)) {
        ++requests;
    }
    EXPECT_EQ(requests, 3u);
}

}  // namespace
