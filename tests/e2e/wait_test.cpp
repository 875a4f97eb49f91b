// Waiting against halvo-sim provisioning over time: the real plug-in, real
// sleeps of about a second.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <vector>
#include <thread>

#include "plugin_home.h"
#include "support/e2e.h"
#include "support/raw_server.h"

namespace {

using e2e::PluginHome;
using testsupport::HalvoSim;
using testsupport::RunResult;
using ::testing::HasSubstr;
using ::testing::Not;

// Splices both tokens into the JSON as they are, so neither may hold a quote or a backslash. Only
// the access token gets the "Bearer " prefix; the refresh token is stored bare.
std::string loggedInConfig(const testsupport::SimTokens& tokens) {
    return R"({"Region":"us-south","IAMToken":"Bearer )" + tokens.AccessToken + R"(","IAMRefreshToken":")" +
           tokens.RefreshToken + R"(","Account":{"GUID":"","Name":""}})";
}

TEST(WaitAgainstTheStandIn, CreateEndsWhenTheLastWorkerIsReadyAndRemovalWhenTheClusterIsGone) {
    HalvoSim sim({"--provision-seconds", "1"});
    const PluginHome home(sim);
    const auto start = std::chrono::steady_clock::now();
    const RunResult created = home.Run({"cluster-create", "--name", "w1", "--workers", "2", "--wait"});
    // Provisioning takes a second, so a run that came back sooner cannot have waited. Only a lower
    // bound is checked, which keeps a slow machine from failing the test.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    EXPECT_EQ(created.Status, 0) << created.Out << created.Err;
    EXPECT_THAT(created.Out, HasSubstr("Creating cluster...\nOK\nThe cluster w1 is ready, with 2 workers ("));
    // Progress goes to standard error and the result to standard output. The two checks after this
    // one hold that split: no escape sequences when standard error is captured, and no progress
    // line mixed into the output.
    EXPECT_THAT(created.Err, HasSubstr("Waiting for w1: deploying, 0/2 workers ready (0s)\n"));
    EXPECT_THAT(created.Err, Not(HasSubstr("\x1b")));
    EXPECT_THAT(created.Out, Not(HasSubstr("Waiting")));

    // Once the wait has succeeded no worker may still be on its way, so neither "provisioning" nor
    // "provision_failed" may show in the list.
    const RunResult listed = home.Run({"workers", "w1"});
    EXPECT_EQ(listed.Status, 0);
    EXPECT_THAT(listed.Out, Not(HasSubstr("provision")));

    // With the cluster gone there is nothing to print as JSON, so standard output stays empty even
    // with --json.
    const RunResult removed = home.Run({"cluster-rm", "w1", "-f", "--wait", "--json"});
    EXPECT_EQ(removed.Status, 0) << removed.Out << removed.Err;
    EXPECT_EQ(removed.Out, "");
    EXPECT_THAT(removed.Err, HasSubstr("Waiting for w1: deleting"));
    EXPECT_EQ(home.Run({"cluster-get", "w1"}).Status, 1);
}

TEST(WaitAgainstTheStandIn, UnavailableAnswersAreSurvivedAndTheTimeoutEndsWithFour) {
    HalvoSim sim({"--provision-seconds", "1"});
    const PluginHome home(sim);
    ASSERT_EQ(home.Run({"cluster-create", "--name", "w1"}).Status, 0);
    // The fault is spent after two answers, so the polls after them see the cluster's real state.
    // The wait has to outlast the 503s and still end with status 0.
    sim.SetFaults(R"({"method":"GET","path":"/v1/clusters/w1","status":503,"body":"\"busy\"","times":2})");
    const RunResult waited = home.Run({"cluster-wait", "w1", "--json"});
    EXPECT_EQ(waited.Status, 0) << waited.Out << waited.Err;
    EXPECT_THAT(waited.Out, HasSubstr("\"name\": \"w1\""));
    EXPECT_THAT(waited.Out, HasSubstr("\"state\": \"normal\""));

    // This deployment does not finish, so the timeout alone can end the wait. Status 4 sets that
    // apart from a failure (1) and an interrupted wait (2).
    sim.SetFaults(R"({"action":"deploy-stall","cluster":"stalled"})");
    const RunResult stalled = home.Run({"cluster-create", "--name", "stalled", "--wait", "--timeout", "2s"});
    EXPECT_EQ(stalled.Status, 4) << stalled.Out << stalled.Err;
    EXPECT_THAT(stalled.Out, HasSubstr("FAILED\nTimed out after 2s waiting for stalled. Still pending: the cluster "
                                       "(deploying)"));
}

// Each poll may take only the time the wait has left: a service that never
// answers, or answers a byte a second, ends the wait with status 4 soon after
// its timeout, not at the transport's own limits (or never).
TEST(WaitAgainstTheStandIn, ASilentOrTricklingServiceEndsTheWaitAtItsTimeout) {
    HalvoSim sim;
    const PluginHome home(sim);
    ASSERT_EQ(home.Run({"cluster-create", "--name", "w1"}).Status, 0);
    // The head promises 120 bytes and the loop below adds them one space at a time. At one piece a
    // second the body needs about two minutes, far beyond the 2 s timeout, yet the connection is
    // not idle for long.
    std::vector<std::string> trickle = {"HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 120\r\n\r\n"};
    for (int i = 0; i < 120; ++i) trickle.emplace_back(" ");
    testsupport::RawServer trickling(trickle, std::chrono::seconds(1), testsupport::RawServer::Mode::Answer);
    struct Case {
        const char* name;
        std::function<void()> arrange;
    };
    // The order matters: the second case points the plug-in's settings at the trickling server and
    // nothing points them back, so a case that needs the simulator has to come before it.
    const Case cases[] = {
        {"never answers", [&] { sim.SetFaults(R"({"method":"GET","path":"/v1/clusters/w1","action":"hang"})"); }},
        {"a byte a second", [&] { home.WriteSettings(R"({"api-endpoint":")" + trickling.URL() + R"("})"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        const auto start = std::chrono::steady_clock::now();
        const RunResult waited = home.Run({"cluster-wait", "w1", "--timeout", "2s"});
        const auto took = std::chrono::steady_clock::now() - start;
        // Drops the hang before the next case, which brings its own kind of slowness.
        sim.ClearFaults();
        EXPECT_EQ(waited.Status, 4) << waited.Out << waited.Err;
        EXPECT_THAT(waited.Out, HasSubstr("FAILED\nTimed out after 2s waiting for w1. Still pending: the service did not answer\n"));
        // Eight seconds leaves about six for starting the process and winding up after the 2 s
        // timeout, and still lies below the 10 s at which the transport would give up by itself.
        EXPECT_LT(took, std::chrono::seconds(8)) << "the transport's own limit is 10 s for a head, none for a trickle";
    }
}

TEST(WaitAgainstTheStandIn, AFailedWorkerEndsWithItsMessage) {
    HalvoSim sim({"--provision-seconds", "1"});
    const PluginHome home(sim);
    // The message given here must come back word for word in the command's output, which shows
    // that the worker's own reason reaches the user.
    sim.SetFaults(R"({"action":"provision-fail","message":"no capacity in dal10"})");
    const RunResult created = home.Run({"cluster-create", "--name", "w1", "--wait"});
    EXPECT_EQ(created.Status, 1) << created.Out << created.Err;
    // The worker's ID stands between the two texts and is not known beforehand, so the line is
    // checked in two pieces.
    EXPECT_THAT(created.Out, HasSubstr("FAILED\nThe worker "));
    EXPECT_THAT(created.Out, HasSubstr(" is provision_failed: no capacity in dal10\n"));
}

TEST(WaitAgainstTheStandIn, CtrlCStopsWaitingWithStatusTwo) {
    HalvoSim sim;
    const PluginHome home(sim);
    sim.SetFaults(R"({"action":"deploy-stall","cluster":"stalled"})");
    ASSERT_EQ(home.Run({"cluster-create", "--name", "stalled"}).Status, 0);
    // Written by the start callback while the run is under way on the other thread and read here,
    // hence atomic. Zero means that no process has been reported yet.
    std::atomic<int> pid{0};
    std::future<RunResult> running =
        std::async(std::launch::async, [&] { return home.Run({"cluster-wait", "stalled"}, "", {}, [&](int p) { pid = p; }); });
    // A request for the cluster's workers shows that the plug-in has begun polling. A signal sent
    // before that could hit it while it is still starting, and the test would not be about
    // waiting.
    const auto polled = [&] {
        for (const auto& request : sim.Requests()) {
            if (request.Path == "/v1/clusters/stalled/workers") return true;
        }
        return false;
    };
    // Gives up looking after 20 s, so a plug-in that does not poll leads to failed checks below
    // and not to an endless loop.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!polled() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Must come before kill: a process ID of 0 would send SIGINT to the whole process group, this
    // test included.
    ASSERT_NE(pid.load(), 0);
    ASSERT_EQ(::kill(pid.load(), SIGINT), 0);
    const RunResult run = running.get();
    // Shows that the process ended because of the signal and was not stopped by the runner's own
    // time limit.
    EXPECT_FALSE(run.TimedOut);
    EXPECT_EQ(run.Status, 2) << run.Out << run.Err;
    EXPECT_THAT(run.Err, HasSubstr("Stopped waiting. The service goes on with the operation.\n"));
}

// A wait longer than the login's lifetime renews it, as every request does.
TEST(WaitAgainstTheStandIn, ALoginThatExpiresDuringTheWaitIsRenewed) {
    HalvoSim sim({"--provision-seconds", "4"});
    const PluginHome home(sim);
    // The login lasts 2 s and provisioning 4 s, so the tokens run out in the middle of the wait.
    const testsupport::SimTokens shortLived = sim.IssueTokens(2);
    e2e::WriteFile(home.Nubira() / "config.json", loggedInConfig(shortLived));
    const RunResult created = home.Run({"cluster-create", "--name", "w1", "--wait"});
    EXPECT_EQ(created.Status, 0) << created.Out << created.Err;
    EXPECT_THAT(created.Out, HasSubstr("is ready"));
    // The old access token must be gone from the file: the renewed login has to be stored, not
    // just used for the rest of this run.
    EXPECT_THAT(e2e::ReadFile(home.Nubira() / "config.json"), Not(HasSubstr(shortLived.AccessToken)));
}

}  // namespace
