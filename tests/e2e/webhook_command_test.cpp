// webhook-create as a user runs it, against halvo-sim.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "plugin_home.h"
#include "support/e2e.h"

namespace {

using testsupport::RunResult;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::MatchesRegex;

class WebhookCommand : public ::testing::Test {
protected:
    // Declared before home_, which is built from it; members are destroyed in reverse order, so
    // the simulator also outlives the home. GoogleTest makes a new fixture for each test, so no
    // requests or faults carry over.
    testsupport::HalvoSim sim_{{"--clusters", "1"}};
    e2e::PluginHome home_{sim_};

    RunResult pel(const std::vector<std::string>& args) const { return home_.Run(args); }
    // The requests in the order received, each as one string of method, path and, if there is one,
    // the body.
    std::vector<std::string> sent() const { return e2e::Summaries(e2e::ServiceRequests(sim_)); }
};

TEST_F(WebhookCommand, RegistersWithTheLevelGivenOrWarning) {
    struct Case {
        std::vector<std::string> level;
        std::string body;
    };
    const Case cases[] = {
        {{}, R"({"type":"slack","url":"https://hooks.example/x?a=1\u0026b=\u003c2\u003e","level":"Warning"})"},
        {{"--level", "Normal"},
         R"({"type":"slack","url":"https://hooks.example/x?a=1\u0026b=\u003c2\u003e","level":"Normal"})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        // Both cases share one simulator, so the first case's request has to go before the second
        // is compared with a list of exactly one.
        sim_.ClearRequests();
        std::vector<std::string> args = {"webhook-create", "--cluster", "cluster-1", "--type", "slack",
                                         "--url", "https://hooks.example/x?a=1&b=<2>"};
        args.insert(args.end(), c.level.begin(), c.level.end());
        RunResult run = pel(args);
        EXPECT_EQ(run.Status, 0) << run.Out << run.Err;
        EXPECT_EQ(run.Out, "Registering webhook...\nOK\n");
        EXPECT_THAT(sent(), ElementsAre("POST /v1/clusters/cluster-1/webhooks " + c.body));
    }
}

TEST_F(WebhookCommand, AnyLevelIsSentAsTypedAndTheServiceDecides) {
    RunResult run = pel({"webhook-create", "--cluster", "cluster-1", "--type", "slack", "--url",
                              "https://hooks.example/x", "--level", "Critical"});
    EXPECT_EQ(run.Status, 1);
    // The pattern must match the whole output, so its literal dots are escaped. Only the incident
    // ID, which differs from run to run, is left open.
    EXPECT_THAT(run.Out, MatchesRegex("Registering webhook\\.\\.\\.\nFAILED\n\n"
                                      "The webhook level must be Normal or Warning\\. \\(E0201\\)\n"
                                      "Incident ID: [-0-9a-f]+\n\n"));
    // The unknown level did go out, so the refusal above is the service's answer and not a check
    // in the plug-in.
    EXPECT_THAT(sent(), ElementsAre("POST /v1/clusters/cluster-1/webhooks "
                                    R"({"type":"slack","url":"https://hooks.example/x","level":"Critical"})"));
}

TEST_F(WebhookCommand, RequiredFlagsAreCheckedInOrderAfterTheProgressLine) {
    struct Case {
        std::vector<std::string> args;
        const char* missing;
    };
    // Each case names the first flag that is missing, not all of them. With only --cluster given,
    // for example, both type and url are absent and the message speaks of type.
    const Case cases[] = {
        {{"webhook-create"}, "cluster"},
        // (The cluster given as an argument instead of --cluster used to be
        // ignored here; it is refused as an argument the command does not
        // take now.)
        {{"webhook-create", "--level", "Normal"}, "cluster"},
        {{"webhook-create", "--cluster", "cluster-1"}, "type"},
        {{"webhook-create", "--cluster", "cluster-1", "--type", "slack"}, "url"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.missing);
        RunResult run = pel(c.args);
        EXPECT_EQ(run.Status, 1);
        EXPECT_EQ(run.Out,
                  std::string("Registering webhook...\nFAILED\nParameter --") + c.missing + " is required\n\n\n");
    }
    // Checked once after the loop, so it covers every case: a missing flag is found before
    // anything is sent, although the progress line is already out.
    EXPECT_THAT(sent(), IsEmpty());
}

TEST_F(WebhookCommand, ServiceErrorShowsDescriptionCodeAndIncident) {
    // A fixed answer makes the incident ID known, so the whole output can be compared exactly. The
    // raw strings join into one JSON object with the error nested as its body; the error's type is
    // not shown to the user.
    sim_.SetFaults(R"({"method": "POST", "path": "/v1/clusters/c9/webhooks", "status": 404, "body":)"
                  R"( {"incidentID": "inc-7", "code": "E0301", "description": "No such cluster: c9",)"
                  R"( "type": "NotFound"}})");
    RunResult run = pel({"webhook-create", "--cluster", "c9", "--type", "slack", "--url", "https://h.example/"});
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Out, "Registering webhook...\nFAILED\n\nNo such cluster: c9 (E0301)\nIncident ID: inc-7\n\n");
}

}  // namespace
