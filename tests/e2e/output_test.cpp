// Standard output that cannot take the output: a full device is a failure
// the user must hear of; a reader that stops reading (`| head -1`) is not.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plugin_home.h"
#include "support/e2e.h"

namespace {

using e2e::PluginHome;
using testsupport::HalvoSim;
using testsupport::RunResult;

TEST(StandardOutput, FullDeviceFailsWithOneLineOnStandardError) {
    HalvoSim sim({"--clusters", "2"});
    PluginHome home(sim);
    for (const std::vector<std::string>& args : {std::vector<std::string>{"clusters"}, {"cluster-config", "cluster-1"}}) {
        SCOPED_TRACE(args[0]);
        auto options = home.Options();
        options.StdoutFile = "/dev/full";
        const RunResult run = home.Run(args, options);
        EXPECT_EQ(run.Status, 1);
        EXPECT_EQ(run.Err, "Error writing standard output: No space left on device\n");
    }
}

TEST(StandardOutput, ReaderThatStopsEndsTheCommandQuietly) {
    // Far more table than a pipe buffers, so writes meet the closed pipe.
    HalvoSim sim({"--clusters", "3000"});
    PluginHome home(sim);
    auto options = home.Options();
    options.StdoutReadLimit = 1;
    const RunResult run = home.Run({"clusters"}, options);
    EXPECT_FALSE(run.TimedOut);
    EXPECT_EQ(run.Status, 0) << "no death by SIGPIPE (141), no failure";
    EXPECT_EQ(run.Err, "");
    EXPECT_TRUE(run.Out.starts_with("Listing clusters...")) << run.Out.substr(0, 100);
}

}  // namespace
