// Requests tried again against halvo-sim's faults: a read survives a passing
// failure, a change is sent once, and Ctrl-C ends a pause at once.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "plugin_home.h"
#include "support/e2e.h"

namespace {

using e2e::PluginHome;
using testsupport::HalvoSim;
using testsupport::RunResult;
using ::testing::HasSubstr;
using Clock = std::chrono::steady_clock;

// Gives a HalvoSim faults as JSON, runs the plug-in against it through PluginHome, and judges each
// run by its exit status, its output, the time it took and how many requests the sim recorded. The
// count matches method and path exactly, so requests to other paths do not disturb it. Faults and
// recorded requests belong to the sim, which outlives a run, so a test that runs several commands
// clears both before each one. The interrupt test runs its command on a second thread and polls
// the same count to learn when the first request has arrived.
std::size_t countOf(const HalvoSim& sim, const std::string& method, const std::string& path) {
    std::size_t count = 0;
    for (const auto& request : e2e::ServiceRequests(sim)) count += request.Method == method && request.Path == path;
    return count;
}

// With "times":1 the fault is used up by one request, so the next attempt gets a normal answer.
// Each constant is a whole JSON object, so it can stand alone or be joined with others into an
// array.
constexpr const char* Unavailable = R"({"method":"GET","path":"/v1/clusters","status":503,"body":"busy","times":1})";
constexpr const char* Dropped = R"({"method":"GET","path":"/v1/clusters","action":"close","times":1})";
constexpr const char* TooMany =
    R"({"method":"GET","path":"/v1/clusters","status":429,"body":"slow down","headers":{"Retry-After":"2"},"times":1})";

TEST(Retry, AListSurvivesPassingFailures) {
    struct Case {
        const char* name;
        std::string faults;
        std::size_t attempts;
        std::chrono::milliseconds atLeast;  // the pauses between them
    };
    // Two failures mean three attempts and at least 1500 ms of pauses, against 500 ms for one
    // failure. With Retry-After the floor is the 2 s that the service asked for.
    const Case cases[] = {
        {"one 503", Unavailable, 2, std::chrono::milliseconds(500)},
        {"a dropped connection", Dropped, 2, std::chrono::milliseconds(500)},
        {"a 429 with Retry-After", TooMany, 2, std::chrono::seconds(2)},
        {"a 503, then a dropped connection", std::string("[") + Unavailable + "," + Dropped + "]", 3,
         std::chrono::milliseconds(1500)},
    };
    HalvoSim sim({"--clusters", "2"});
    const PluginHome home(sim);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim.ClearFaults();
        sim.ClearRequests();
        sim.SetFaults(c.faults);
        const auto start = Clock::now();
        const RunResult run = home.Run({"clusters"});
        const auto took = Clock::now() - start;
        EXPECT_EQ(run.Status, 0) << run.Out << run.Err;
        EXPECT_THAT(run.Out, HasSubstr("Listing clusters...\nOK\n"));
        EXPECT_THAT(run.Out, HasSubstr("cluster-1"));
        EXPECT_EQ(countOf(sim, "GET", "/v1/clusters"), c.attempts);
        // Only a lower bound can be exact here, because the time also includes starting the
        // plug-in.
        EXPECT_GE(took, c.atLeast);
    }

    // A failure that does not pass ends the command after three attempts,
    // with the last one's message.
    sim.ClearFaults();
    sim.ClearRequests();
    // There is no "times" here, so every attempt meets the 503.
    sim.SetFaults(R"({"method":"GET","path":"/v1/clusters","status":503,"body":"busy"})");
    const RunResult failed = home.Run({"clusters"});
    EXPECT_EQ(failed.Status, 1);
    EXPECT_EQ(failed.Out, "Listing clusters...\nFAILED\nReceived unexpected response code: 503\n\n\n");
    EXPECT_EQ(countOf(sim, "GET", "/v1/clusters"), 3u);
}

TEST(Retry, AChangeIsSentOnce) {
    HalvoSim sim;
    const PluginHome home(sim);
    // Each fault passes after one request, so a second POST would succeed and show up as status 0
    // and a count of 2. After a dropped connection the client cannot know whether the change was
    // made, and sending it again could make it twice.
    for (const char* fault : {R"({"method":"POST","path":"/v1/clusters","status":503,"body":"busy","times":1})",
                              R"({"method":"POST","path":"/v1/clusters","action":"close","times":1})"}) {
        SCOPED_TRACE(fault);
        sim.ClearFaults();
        sim.ClearRequests();
        sim.SetFaults(fault);
        const RunResult run = home.Run({"cluster-create", "--name", "once"});
        EXPECT_EQ(run.Status, 1) << run.Out << run.Err;
        EXPECT_THAT(run.Out, HasSubstr("Creating cluster...\nFAILED\n"));
        EXPECT_EQ(countOf(sim, "POST", "/v1/clusters"), 1u);
    }
}

TEST(Retry, CtrlCEndsAPauseAtOnce) {
    HalvoSim sim;
    const PluginHome home(sim);
    sim.SetFaults(R"({"method":"GET","path":"/v1/clusters","status":503,"body":"","headers":{"Retry-After":"10"}})");
    // Written by the callback on the other thread and read here, hence atomic. It is declared
    // before the future, whose destructor waits for the run, so the references the lambda captures
    // stay valid even when an ASSERT leaves the test early.
    std::atomic<int> pid{0};
    std::future<RunResult> running =
        std::async(std::launch::async, [&] { return home.Run({"clusters"}, "", {}, [&](int p) { pid = p; }); });
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    while (countOf(sim, "GET", "/v1/clusters") == 0 && Clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // kill with pid 0 would signal the test's own process group, so the test must stop here if no
    // pid was reported.
    ASSERT_NE(pid.load(), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // into the 10 s pause
    const auto interrupted = Clock::now();
    ASSERT_EQ(::kill(pid.load(), SIGINT), 0);
    const RunResult run = running.get();
    EXPECT_FALSE(run.TimedOut);
    EXPECT_NE(run.Status, 0);
    // 3 s is well short of the 10 s pause, so finishing within it shows that the signal cut the
    // pause short.
    EXPECT_LT(Clock::now() - interrupted, std::chrono::seconds(3)) << "not after the pause";
    EXPECT_EQ(countOf(sim, "GET", "/v1/clusters"), 1u);
}

}  // namespace
