// Waiting until a change has settled, in process: the fake clock moves on by
// each recorded sleep, so minutes of polling take milliseconds.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/command_harness.h"

namespace commands {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;
using testing::HasSubstr;
using testing::Not;
using testsupport::CommandHarness;
using testsupport::FakeReply;

// Builds the answer to a GET of the cluster. The ID and name are fixed, the state goes in
// unescaped and the count as a bare number: cluster("normal", 1) gives
// {"id":"id-1","name":"c1","state":"normal","workerCount":1}.
FakeReply cluster(const std::string& state, int workers = 2) {
    return {200, R"({"id":"id-1","name":"c1","state":")" + state + R"(","workerCount":)" + std::to_string(workers) + "}"};
}

// Builds the answer to a GET of the worker list from pairs of state and status. IDs follow the
// position, so the first pair is w1 and the second w2, which is how the tests below name them. No
// pairs give [], a cluster without workers.
FakeReply workers(const std::vector<std::pair<std::string, std::string>>& states) {
    std::string body = "[";
    int n = 0;
    for (const auto& [state, status] : states) {
        // The increment does two jobs: the comma is left out before the first entry, and n has
        // already moved on to the 1-based number when the ID is built.
        if (n++ > 0) body += ",";
        body += R"({"id":"w)" + std::to_string(n) + R"(","state":")" + state + R"(","status":")" + status + R"("})";
    }
    return {200, body + "]"};
}

// Queues the two answers that one poll reads, the cluster and then its workers. Replies of a path
// are used up in the order they were added, so repeated calls script successive polls.
void poll(CommandHarness& h, FakeReply clusterReply, FakeReply workersReply) {
    h.http.Stub("GET", "/v1/clusters/c1", std::move(clusterReply));
    h.http.Stub("GET", "/v1/clusters/c1/workers", std::move(workersReply));
}

TEST(Wait, CreateEndsWhenTheLastWorkerIsReadyAndNotBefore) {
    CommandHarness h;
    h.http.Stub("POST", "/v1/clusters", {201, R"({"id":"id-1"})"});
    // The three polls fall at 0 s, 1 s and 3 s. In the second the cluster is already normal, but
    // w2 is only provisioned, so the wait must go on; ending on the cluster's state alone would
    // report 1s.
    poll(h, cluster("deploying"), workers({{"provisioning", "Provisioning"}, {"provisioning", "Provisioning"}}));
    poll(h, cluster("normal"), workers({{"normal", "Ready"}, {"provisioned", "Provisioned"}}));
    poll(h, cluster("normal"), workers({{"normal", "Ready"}, {"normal", "Ready"}}));

    const auto run = h.Run({"cluster-create", "--name", "c1", "--wait"});
    EXPECT_EQ(run.status, 0) << run.messages;
    EXPECT_EQ(run.messages, "Creating cluster...\nOK\nThe cluster c1 is ready, with 2 workers (3s).\n");
    // Only the polls that found something pending leave a progress line. The one that reaches the
    // goal is reported by the closing message instead, so no line shows 2/2.
    EXPECT_EQ(run.err,
              "Waiting for c1: deploying, 0/2 workers ready (0s)\n"
              "Waiting for c1: normal, 1/2 workers ready (1s)\n");
    EXPECT_EQ(h.sleeps, (std::vector<milliseconds>{seconds(1), seconds(2)}));
}

TEST(Wait, AFailedWorkerEndsWithItsMessage) {
    CommandHarness h;
    // The reload is accepted, which gives the OK in the output; the failure shows up later, in the
    // second poll.
    h.http.Stub("PUT", "/v1/clusters/c1/workers/w2", {204, ""});
    poll(h, cluster("normal"), workers({{"normal", "Ready"}, {"reloading", "Reloading"}}));
    // This poll is stubbed by hand because workers() writes no errorMessage. The JSON escape in it
    // decodes to a real ESC character, and the expected text has it escaped again, so a message
    // from the service cannot clear the user's screen.
    h.http.Stub("GET", "/v1/clusters/c1", cluster("normal"));
    h.http.Stub("GET", "/v1/clusters/c1/workers",
                {200, R"([{"id":"w1","state":"normal","status":"Ready"},)"
                      R"({"id":"w2","state":"provision_failed","status":"Failed","errorMessage":"no capacity\u001b[2J"}])"});
    const auto run = h.Run({"worker-reload", "c1", "w2", "-f", "--wait"});
    EXPECT_EQ(run.status, 1);
    EXPECT_THAT(run.messages, HasSubstr("OK\nFAILED\nThe worker w2 is provision_failed: no capacity\\u001b[2J\n\n"));
}

TEST(Wait, RunningOutOfTimeNamesWhatIsPending) {
    CommandHarness h;
    // Polls at 0 s and 1 s both find work pending, and the pause of 2 s then ends exactly at the
    // limit of 3 s. w1 is Ready and so is left out of the pending list; w2 is listed with its
    // state, not its status "P".
    for (int i = 0; i < 2; ++i) poll(h, cluster("deploying"), workers({{"normal", "Ready"}, {"provisioning", "P"}}));
    const auto run = h.Run({"cluster-wait", "c1", "--timeout", "3s"});
    EXPECT_EQ(run.status, 4);
    EXPECT_EQ(run.messages,
              "FAILED\nTimed out after 3s waiting for c1. Still pending: the cluster (deploying), w2 (provisioning)\n\n");
    // The last sleep stops at the deadline, where no time is left for
    // another poll.
    EXPECT_EQ(h.sleeps, (std::vector<milliseconds>{seconds(1), seconds(2)}));
}

// A service that answers slowly or never must not hold a poll past the
// wait's end: each request of a poll may take only the time left, and the
// cluster printed once the wait is over is read without that limit.
TEST(Wait, EachPollMayTakeOnlyTheTimeLeft) {
    CommandHarness h;
    // Failures and replies share one queue per path, so this failure meets the first request and
    // the session's second try gets the "deploying" reply queued next.
    h.http.Fail("GET", "/v1/clusters/c1", Error("timed out", ErrorKind::Timeout));
    poll(h, cluster("deploying", 1), workers({{"provisioning", "P"}}));
    poll(h, cluster("normal", 1), workers({{"normal", "Ready"}}));
    // One more cluster reply than there are polls: --json reads the record again after the goal is
    // reached, and that read is the last entry in the list of limits.
    h.http.Stub("GET", "/v1/clusters/c1", cluster("normal", 1));
    const auto run = h.Run({"cluster-wait", "c1", "--timeout", "10s", "--json"});
    EXPECT_EQ(run.status, 0) << run.messages;
    std::vector<std::string> limits;
    // The limits follow the clock. The first try at 0 s may take 10000 ms; the second, after 0.5
    // s, 9500 ms, as may the workers request of that poll. After the pause of 1 s the next poll
    // starts at 1.5 s with 8500 ms left. The final 0 stands for no limit.
    for (const auto& request : h.http.Requests()) {
        limits.push_back(testsupport::PathOf(request.URL) + " " + std::to_string(request.Timeout.count()));
    }
    // The timed-out request is tried again by the session half a second
    // later, within the same poll, with the time left then.
    EXPECT_EQ(limits, (std::vector<std::string>{"/v1/clusters/c1 10000", "/v1/clusters/c1 9500",
                                                "/v1/clusters/c1/workers 9500", "/v1/clusters/c1 8500",
                                                "/v1/clusters/c1/workers 8500", "/v1/clusters/c1 0"}));
}

TEST(Wait, AServiceThatNeverAnswersEndsTheWaitAtItsTimeout) {
    CommandHarness h;
    // Six failures are two polls of three tries. The first poll ends at 1.5 s and the second runs
    // from 2.5 s to 4 s; the next pause would be 2 s but is cut to the 1 s left, so no third poll
    // starts. The worker list is not asked for when the cluster request fails.
    for (int i = 0; i < 6; ++i) h.http.Fail("GET", "/v1/clusters/c1", Error("timed out", ErrorKind::Timeout));
    const auto run = h.Run({"cluster-wait", "c1", "--timeout", "5s"});
    EXPECT_EQ(run.status, 4);
    EXPECT_EQ(run.messages, "FAILED\nTimed out after 5s waiting for c1. Still pending: the service did not answer\n\n");
    // Each poll's request is tried three times (pauses of 0.5 s and 1 s)
    // before the poll counts as failed; the wait's own pause (1 s, then the
    // 1 s left) follows.
    EXPECT_EQ(h.sleeps, (std::vector<milliseconds>{milliseconds(500), seconds(1), seconds(1), milliseconds(500),
                                                   seconds(1), seconds(1)}));
}

TEST(Wait, PassingFailuresAreTriedAgainWithLongerPauses) {
    CommandHarness h;
    // A poll fails only once its request has failed three times: the
    // session tries a read again by itself (0.5 s, then 1 s later).
    for (int i = 0; i < 3; ++i) h.http.Stub("GET", "/v1/clusters/c1", {503, "busy"});
    // A broken connection counts as a passing failure just as the 503 before it and the 502 after
    // it do, so none of the three ends the wait.
    for (int i = 0; i < 3; ++i) {
        h.http.Fail("GET", "/v1/clusters/c1", Error("connection reset by peer", ErrorKind::Transport));
    }
    for (int i = 0; i < 3; ++i) h.http.Stub("GET", "/v1/clusters/c1", {502, "bad gateway"});
    poll(h, cluster("normal", 1), workers({{"normal", "Ready"}}));
    const auto run = h.Run({"cluster-wait", "c1"});
    EXPECT_EQ(run.status, 0) << run.messages;
    // The tries take 1.5 s in each of the three failed polls, 4.5 s in all, and the pauses after
    // them 1, 2 and 4 s. That makes 11.5 s, shown in whole seconds as 11s.
    EXPECT_EQ(run.messages, "The cluster c1 is ready, with 1 workers (11s).\n");
    const milliseconds half(500);
    EXPECT_EQ(h.sleeps, (std::vector<milliseconds>{half, seconds(1), seconds(1), half, seconds(1), seconds(2), half,
                                                   seconds(1), seconds(4)}));
}

TEST(Wait, PausesGrowToFifteenSeconds) {
    CommandHarness h;
    // Seven pending polls need seven pauses. They double from 1 s to 8 s, and the next doubling,
    // 16 s, is held at 15 s, as are the ones after it. A cluster with no workers counts as ready
    // as soon as it is normal.
    for (int i = 0; i < 7; ++i) poll(h, cluster("deploying", 0), workers({}));
    poll(h, cluster("normal", 0), workers({}));
    EXPECT_EQ(h.Run({"cluster-wait", "c1"}).status, 0);
    EXPECT_EQ(h.sleeps, (std::vector<milliseconds>{seconds(1), seconds(2), seconds(4), seconds(8), seconds(15),
                                                   seconds(15), seconds(15)}));
}

TEST(Wait, AMissingClusterEndsTheWaitUnlessItsDeletionIsAwaited) {
    constexpr const char* gone = R"({"incidentID":"inc-1","code":"E0301","description":"The cluster could not be found."})";
    CommandHarness h;
    // A single 404 is queued and is enough: unlike a 503, it is an answer about the cluster, so
    // the wait ends at once with the service's own description and incident ID.
    h.http.Stub("GET", "/v1/clusters/c1", {404, gone});
    const auto ready = h.Run({"cluster-wait", "c1"});
    EXPECT_EQ(ready.status, 1);
    // A cluster the service does not know also points to the list of clusters.
    EXPECT_EQ(ready.messages, "FAILED\n\nThe cluster could not be found. (E0301)\nIncident ID: inc-1\n"
                              "To see the names and IDs of your clusters, run nb pel clusters.\n\n");

    h.http.Stub("DELETE", "/v1/clusters/c1", {204, ""});
    h.http.Stub("GET", "/v1/clusters/c1", cluster("normal"));  // the ID, before the deletion
    // The deletion poll at 0 s still finds the cluster, and the 404 at 1 s is the goal, hence
    // "(1s)" and status 0 for the same reply that failed the run above. No worker list is queued,
    // and the progress line shows the cluster's state alone.
    h.http.Stub("GET", "/v1/clusters/c1", cluster("deleting"));
    h.http.Stub("GET", "/v1/clusters/c1", {404, gone});
    const auto removed = h.Run({"cluster-rm", "c1", "-f", "--wait"});
    EXPECT_EQ(removed.status, 0) << removed.messages;
    EXPECT_EQ(removed.messages, "Removing cluster c1...\nOK\nThe cluster c1 was deleted (1s).\n");
    EXPECT_EQ(removed.err, "Waiting for c1: deleting (0s)\n");
}

TEST(Wait, WorkerRemovalEndsWhenTheWorkersAreGone) {
    CommandHarness h;
    h.http.Stub("DELETE", "/v1/clusters/c1/workers/w2", {204, ""});
    // Progress counts the workers named on the command line, not those of the cluster: with w2
    // still listed it reads 0/1, though the cluster has two. The goal is reached when w2 is absent
    // from the next list, whatever w1 does.
    poll(h, cluster("normal", 2), workers({{"normal", "Ready"}, {"deleting", "Deleting"}}));
    poll(h, cluster("normal", 1), workers({{"normal", "Ready"}}));
    const auto run = h.Run({"worker-rm", "c1", "w2", "-f", "--wait"});
    EXPECT_EQ(run.status, 0) << run.messages;
    EXPECT_EQ(run.err, "Waiting for c1: 0/1 workers removed (0s)\n");
    EXPECT_THAT(run.messages, HasSubstr("The workers were removed (1s).\n"));
}

TEST(Wait, JSONPrintsOnlyTheFinalRecord) {
    CommandHarness h;
    h.http.Stub("POST", "/v1/clusters/c1/workers", {200, ""});
    poll(h, cluster("normal", 1), workers({{"normal", "Ready"}}));
    // This reply differs from the one the poll saw, having no name or workerCount. The expected
    // output therefore shows that the record printed is the one read after the wait, not a copy
    // kept from polling.
    h.http.Stub("GET", "/v1/clusters/c1", {200, R"({"id":"id-1","state":"normal"})"});
    const auto run = h.Run({"worker-add", "c1", "1", "--wait", "--json"});
    EXPECT_EQ(run.status, 0) << run.messages;
    EXPECT_EQ(run.out, "{\n  \"id\": \"id-1\",\n  \"state\": \"normal\"\n}\n");
    EXPECT_THAT(run.messages, Not(HasSubstr("ready")));
}

TEST(Wait, ProgressRewritesOneLineOnATerminalOnly) {
    for (const bool terminal : {true, false}) {
        SCOPED_TRACE(terminal);
        CommandHarness h;
        // On a terminal each update starts with a carriage return and ends with the sequence that
        // erases to the end of the line, so a shorter text leaves nothing of a longer one behind.
        // The newline comes once, when the wait ends.
        h.errIsTerminal = terminal;
        poll(h, cluster("deploying"), workers({{"provisioning", "P"}, {"provisioning", "P"}}));
        poll(h, cluster("deploying"), workers({{"provisioning", "P"}, {"provisioning", "P"}}));
        poll(h, cluster("normal"), workers({{"normal", "Ready"}, {"normal", "Ready"}}));
        const auto run = h.Run({"cluster-wait", "c1"});
        EXPECT_EQ(run.status, 0);
        if (terminal) {
            // The elapsed time moves on each second between the polls (at
            // 0 s, 1 s and 3 s), not only when a poll returns.
            EXPECT_EQ(run.err,
                      "\rWaiting for c1: deploying, 0/2 workers ready (0s)\x1b[K"
                      "\rWaiting for c1: deploying, 0/2 workers ready (1s)\x1b[K"
                      "\rWaiting for c1: deploying, 0/2 workers ready (2s)\x1b[K"
                      "\rWaiting for c1: deploying, 0/2 workers ready (3s)\x1b[K\n");
        } else {
            // One line per change of state, no control sequences.
            EXPECT_EQ(run.err, "Waiting for c1: deploying, 0/2 workers ready (0s)\n");
        }
    }
}

// Between polls that come 1, 2, 4 and 8 seconds apart, a terminal's line
// counts every second, with the state the last poll found; off a terminal
// the output and the pauses stay one per poll.
TEST(Wait, ElapsedTimeMovesOnEachSecondOnATerminal) {
    for (const bool terminal : {true, false}) {
        SCOPED_TRACE(terminal);
        CommandHarness h;
        h.errIsTerminal = terminal;
        // The polls fall at 0, 1, 3, 7 and 15 s. The first three find the same state, the fourth
        // one worker ready and the fifth both.
        for (int i = 0; i < 3; ++i) poll(h, cluster("deploying"), workers({{"provisioning", "P"}, {"provisioning", "P"}}));
        poll(h, cluster("normal"), workers({{"normal", "Ready"}, {"provisioning", "P"}}));
        poll(h, cluster("normal"), workers({{"normal", "Ready"}, {"normal", "Ready"}}));
        const auto run = h.Run({"cluster-wait", "c1"});
        EXPECT_EQ(run.status, 0) << run.messages;
        EXPECT_EQ(run.messages, "The cluster c1 is ready, with 2 workers (15s).\n");
        if (terminal) {
            // The state passed in carries the count too, such as "deploying, 0/2", so that one
            // helper can build the lines of both phases.
            const auto line = [](const char* state, int second) {
                return "\rWaiting for c1: " + std::string(state) + " workers ready (" + std::to_string(second) + "s)\x1b[K";
            };
            // At 7 s the second ticks before the poll that finds the change.
            std::string expected;
            // Second 7 appears twice: first as a tick with the old state, then again with what the
            // poll at 7 s found. Second 15 is likewise a tick before the last poll, which itself
            // adds no progress line.
            for (int second = 0; second <= 7; ++second) expected += line("deploying, 0/2", second);
            for (int second = 7; second <= 15; ++second) expected += line("normal, 1/2", second);
            EXPECT_EQ(run.err, expected + "\n");
            EXPECT_EQ(h.sleeps, std::vector<milliseconds>(15, seconds(1)));
        } else {
            EXPECT_EQ(run.err,
                      "Waiting for c1: deploying, 0/2 workers ready (0s)\n"
                      "Waiting for c1: normal, 1/2 workers ready (7s)\n");
            // The pauses add up to the same 15 s as the one-second sleeps on a terminal, so
            // ticking changes how the time is divided but not when the polls happen.
            EXPECT_EQ(h.sleeps, (std::vector<milliseconds>{seconds(1), seconds(2), seconds(4), seconds(8)}));
        }
    }
}

// A poll that took half a second (here a request tried again) puts the
// ticks on the whole seconds of the wait, not of the pause.
TEST(Wait, TicksFallOnWholeSecondsOfTheWait) {
    CommandHarness h;
    h.errIsTerminal = true;
    // The retry puts the first answer at 0.5 s, shown as 0s. The pause of 1 s then runs to 1.5 s
    // and is split at the full second: 0.5 s to the tick at 1 s, and 0.5 s more to the next poll.
    h.http.Stub("GET", "/v1/clusters/c1", {503, "busy"});
    poll(h, cluster("deploying", 1), workers({{"provisioning", "P"}}));
    poll(h, cluster("normal", 1), workers({{"normal", "Ready"}}));
    const auto run = h.Run({"cluster-wait", "c1"});
    EXPECT_EQ(run.status, 0) << run.messages;
    EXPECT_EQ(run.err,
              "\rWaiting for c1: deploying, 0/1 workers ready (0s)\x1b[K"
              "\rWaiting for c1: deploying, 0/1 workers ready (1s)\x1b[K\n");
    EXPECT_EQ(h.sleeps, (std::vector<milliseconds>{milliseconds(500), milliseconds(500), milliseconds(500)}));
}

TEST(Wait, ALoginThatExpiresDuringTheWaitIsRenewed) {
    CommandHarness h;
    // The token lasts 2 s while the polls fall at 0, 1 and 3 s, so it cannot serve the whole wait.
    h.context.host->SetIAMToken("Bearer " + h.TokenExpiringIn(2, "short"));
    const std::string renewed = "Bearer " + h.ValidToken("renewed");
    // The renewal reply takes the bare token, so the seven characters of "Bearer " are cut off;
    // the header checks below compare with the full value.
    h.StubIAMRenewal(renewed.substr(7), h.ValidToken("uaa-renewed"));
    poll(h, cluster("deploying", 0), workers({}));
    poll(h, cluster("deploying", 0), workers({}));
    poll(h, cluster("normal", 0), workers({}));
    const auto run = h.Run({"cluster-wait", "c1"});
    EXPECT_EQ(run.status, 0) << run.messages;
    const auto& requests = h.http.Requests();
    // Three polls of two requests and one renewal make seven. It is an ASSERT because front() and
    // back() below need a list that is not empty.
    ASSERT_EQ(requests.size(), 7u);
    EXPECT_EQ(std::ranges::count_if(requests, [](const rest::HttpRequest& r) { return testsupport::PathOf(r.URL) == "/oidc/token"; }), 1);
    EXPECT_NE(requests.front().Header.Get("Authorization"), renewed);
    EXPECT_EQ(requests.back().Header.Get("Authorization"), renewed);
}

TEST(Wait, FlagsAreCheckedBeforeAnythingIsSent) {
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    // An empty --timeout counts as given, so it is rejected and not replaced by the default.
    // Without --wait, the missing flag is reported before the value is looked at. 100000h1ms is
    // one millisecond over the longest wait, which pins the limit exactly.
    const Case cases[] = {
        {{"cluster-create", "--name", "c1", "--json"}, "--json is used only with --wait"},
        {{"cluster-rm", "c1", "-f", "--timeout", "5m"}, "--timeout is used only with --wait"},
        {{"worker-add", "c1", "1", "--wait", "--timeout", "soon"},
         "Invalid value \"soon\" for --timeout: use a duration such as 90s, 45m or 1h30m"},
        {{"cluster-wait", "c1", "--timeout", "-5s"},
         "Invalid value \"-5s\" for --timeout: use a duration such as 90s, 45m or 1h30m"},
        {{"cluster-wait", "c1", "--for", "gone"}, "Invalid value \"gone\" for --for: use ready or deleted"},
        {{"cluster-wait", "c1", "--timeout", ""},
         "Invalid value \"\" for --timeout: use a duration such as 90s, 45m or 1h30m"},
        {{"cluster-create", "--name", "c1", "--wait", "--timeout="},
         "Invalid value \"\" for --timeout: use a duration such as 90s, 45m or 1h30m"},
        {{"cluster-create", "--name", "c1", "--timeout", ""}, "--timeout is used only with --wait"},
        {{"cluster-wait", "c1", "--timeout", "2100000h"},
         "Invalid value \"2100000h\" for --timeout: the longest wait is 100000h0m0s"},
        {{"worker-reload", "c1", "w1", "-f", "--wait", "--timeout", "100000h1ms"},
         "Invalid value \"100000h1ms\" for --timeout: the longest wait is 100000h0m0s"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.front());
        // A new harness for each case keeps the request list its own, so the check that nothing
        // was sent speaks for that command line alone.
        CommandHarness h;
        const auto run = h.Run(c.args);
        EXPECT_EQ(run.status, 1);
        EXPECT_THAT(run.messages, HasSubstr(std::string("FAILED\n") + c.message + "\n"));
        EXPECT_TRUE(h.http.Requests().empty());
    }
}

}  // namespace
}  // namespace commands
