// The command run as the host starts it: the real executable, a scratch
// home, its output streams and exit status.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "sdk/common/time/rfc3339.h"
#include "support/e2e.h"
#include "support/test_server.h"

namespace {

using testsupport::RunOptions;
using testsupport::RunResult;

// googletest builds a new fixture for each test, so every test starts with its own home and a
// request count of zero. Runs within one test share both, which the update check tests rely on to
// see what an earlier run cached.
class CommandRun : public testing::Test {
protected:
    // Runs the plug-in with a scratch home, colours off and the update
    // check pointed at a local repository that must not be asked.
    RunResult run(std::vector<std::string> args, testsupport::Headers env = {}) {
        RunOptions options;
        // The path after the server's URL must stay the same as the one the tests pass to Route,
        // or their replies would not be found.
        options.Env = {{"NUBIRA_HOME", home_.String()}, {"NUBIRA_COLOR", "false"},
                       {"PELORIN_PLUGIN_REPO_URL", repository_.URL() + "/nb/list/pelorin-service"}};
        // Extra variables are added after the defaults. The tests here pass only names that are
        // not among the defaults, such as NUBIRA_TRACE.
        options.Env.insert(options.Env.end(), env.begin(), env.end());
        return testsupport::Run(PELORIN_BINARY, args, options);
    }

    void write(const std::filesystem::path& relative, const std::string& text) {
        const auto path = home_.Path() / relative;
        // An ofstream does not create directories, so the missing ones are made first.
        std::filesystem::create_directories(path.parent_path());
        // The temporary stream is closed at the end of this statement, so the text is written out
        // before a following run starts. An existing file is replaced.
        std::ofstream(path) << text;
    }

    // A cached update answer that is still fresh.
    void freshUpdateCache() {
        // The cached version equals the plug-in's own, 0.1.217, so there is no newer one to
        // announce, and the check time is now, so no new request is due. Without this file a run
        // would ask the repository and could add a notice to the standard error the tests compare.
        write(".nubira/plugins/pelorin-service/config.json",
              R"({"latest-version":"0.1.217","latest-version-checked":")" +
                  timing::FormatRFC3339(std::chrono::system_clock::now()) + "\"}");
    }

    testsupport::TempDir home_{"command-run"};
    testsupport::TestServer repository_;
};

TEST_F(CommandRun, HelpEndsWithStatusZeroAndFlagErrorsWithOne) {
    freshUpdateCache();
    struct Case {
        std::vector<std::string> args;
        int wantStatus;
        std::string wantStart;
    };
    // Flags are recognised after positional arguments too: in "worker-add c1 -2" the -2 is read as
    // an unknown flag, not as a number. Messages name a flag with one dash however it was typed,
    // so --name is reported as -name.
    const Case cases[] = {
        // The general help and --version name the plug-in (no longer the
        // parser's "A new cli application" and 0.0.0).
        {{}, 0,
         "NAME:\n   pelorin-service - Plug-in for the Korvane Nubira Pelorin Service\n\nUSAGE:\n   pelorin-service "
         "[global options] command [command options] [arguments...]\n\nVERSION:\n   0.1.217\n\nCOMMANDS:\n"},
        {{"clusters", "-h"}, 0, "NAME:\n    clusters - View details for all clusters\n\n    USAGE:\n       nb pel clusters\n    \n"},
        {{"--version"}, 0, "pelorin-service version 0.1.217\n"},
        {{"-v"}, 0, "pelorin-service version 0.1.217\n"},
        {{"cluster-rm", "mycluster", "-x"}, 1,
         "Incorrect Usage: flag provided but not defined: -x\n\nNAME:\n    cluster-rm - Delete a cluster\n"},
        {{"cluster-create", "--name"}, 1, "Incorrect Usage: flag needs an argument: -name\n\nNAME:\n    cluster-create - "},
        {{"worker-reboot", "-f", "c1", "w1", "--soft"}, 1,
         "Incorrect Usage: flag provided but not defined: -soft\n\nNAME:\n    worker-reboot - "},
        {{"worker-add", "c1", "-2"}, 1, "Incorrect Usage: flag provided but not defined: -2\n\nNAME:\n    worker-add - "},
        {{"cluster-rm", "-f=maybe", "c1"}, 1, "Incorrect Usage: invalid boolean value \"maybe\" for -f: parse error\n\n"},
        // --json belongs only to the commands that show service data or wait.
        {{"cluster-config", "c1", "--json"}, 1,
         "Incorrect Usage: flag provided but not defined: -json\n\nNAME:\n    cluster-config - "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wantStart);
        const RunResult r = run(c.args);
        EXPECT_EQ(r.Status, c.wantStatus);
        // Only the beginning is compared, as the rest of the help may grow. substr cuts short
        // output without an error, and a mismatch then shows both texts.
        EXPECT_EQ(r.Out.substr(0, c.wantStart.size()), c.wantStart);
        // Usage errors go to standard output with the help, so standard error stays empty even for
        // status 1.
        EXPECT_EQ(r.Err, "");
    }
    // cluster-subnet-add has no options section: the help ends after the usage line.
    EXPECT_EQ(run({"cluster-subnet-add", "-h"}).Out,
              "NAME:\n    cluster-subnet-add - Make an existing subnets in a provided Tavrix account available to a "
              "cluster\n\n    USAGE:\n"
              "       nubira pel cluster-subnet-add <cluster name or id> <subnet id>\n    \n");
    // Covers all runs above: a single request would mean that a run did not use the cached answer.
    EXPECT_EQ(repository_.RequestCount(), 0u);
}

// The nearest commands follow on standard error when any is close.
TEST_F(CommandRun, UnknownCommandsEndWithStatusThree) {
    freshUpdateCache();
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    // The wording depends on the number of matches: "one of these" for several, "this" for one,
    // and no question when nothing is close. For "cluster" the listed names are 1, 3 and 4 edits
    // away, in that order. Further arguments do not change the message.
    const Case cases[] = {
        {{"cluster"},
         "No help topic for 'cluster'\nDid you mean one of these?\n   nb pel clusters\n   nb pel cluster-rm\n"
         "   nb pel cluster-get\n"},
        {{"clsuters", "--json"}, "No help topic for 'clsuters'\nDid you mean this?\n   nb pel clusters\n"},
        {{"SendMetadata", "extra"}, "No help topic for 'SendMetadata'\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0]);
        const RunResult r = run(c.args);
        // Status 3 lets a script tell an unknown command from a usage or configuration error,
        // which ends with 1.
        EXPECT_EQ(r.Status, 3);
        EXPECT_EQ(r.Out, "");
        EXPECT_EQ(r.Err, c.err);
    }
}

TEST_F(CommandRun, BrokenHostSettingsAreAConfigurationError) {
    freshUpdateCache();
    // The text stops where a value should follow, so the parser reaches the end of its input. The
    // plug-in's own settings file is valid, so the error can only concern the host's.
    write(".nubira/config.json", "{\"Region\": ");
    const RunResult r = run({"clusters"});
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Out, "Configuration error: unexpected end of JSON input\n");
}

TEST_F(CommandRun, UnreadableCloudFoundrySettingsAreAConfigurationError) {
    freshUpdateCache();
    // A directory in the file's place cannot be read as a file even by root, whereas permission
    // bits would not stop root.
    std::filesystem::create_directories(home_.Path() / ".nubira/.cf/config.json");
    const RunResult r = run({"clusters"});
    EXPECT_EQ(r.Status, 1);
    // Only the prefix is fixed; the rest of the message is left open.
    EXPECT_EQ(r.Out.rfind("Configuration error: ", 0), 0u) << r.Out;
}

TEST_F(CommandRun, TraceVariableWinsOverTheHostSetting) {
    freshUpdateCache();
    write(".nubira/.cf/config.json", R"({"ConfigVersion": 3, "Trace": "false"})");
    const RunResult quiet = run({"clusters", "-h"});
    EXPECT_EQ(quiet.Err, "");
    // The settings file still says "false" here, so trace output can only come from the variable.
    const RunResult traced = run({"clusters", "-h"}, {{"NUBIRA_TRACE", "true"}});
    EXPECT_NE(traced.Err.find("Cache is still valid, returning value: 0.1.217"), std::string::npos) << traced.Err;
    const auto traceFile = home_.Path() / "Trace.LOG";
    // A path as the Trace value sends the trace to that file, so standard error must be empty
    // again in the next run.
    write(".nubira/.cf/config.json", R"({"ConfigVersion": 3, "Trace": ")" + traceFile.string() + "\"}");
    EXPECT_EQ(run({"clusters", "-h"}).Err, "");
    std::ifstream file(traceFile);
    // The extra parentheses keep this from being parsed as a function declaration. If the file was
    // not created, the string is empty and the search below fails.
    const std::string logged((std::istreambuf_iterator<char>(file)), {});
    EXPECT_NE(logged.find("latest version is 0.1.217"), std::string::npos);
}

// Standard output is a pipe here, so the notice goes to standard error,
// where it is not the first line a script reads.
TEST_F(CommandRun, StaleUpdateCacheAsksTheRepositoryOnce) {
    // No cache is written in this test, so the first run has to ask, and 0.1.300 is newer than the
    // plug-in's 0.1.217.
    repository_.Route("GET", "/nb/list/pelorin-service", testsupport::Reply{200, R"([{"version":"0.1.300"}])"});
    const RunResult r = run({"clusters", "-h"});
    EXPECT_EQ(r.Status, 0);
    EXPECT_EQ(r.Err, "\nPlugin version 0.1.300 is now available. To update please run: "
                     "nb plugin update pelorin-service -r Nubira\n\n");
    EXPECT_EQ(r.Out.rfind("NAME:\n", 0), 0u) << r.Out;
    EXPECT_EQ(repository_.RequestCount(), 1u);
    run({"clusters", "-h"});
    // The count stays at 1 because the second run finds the answer that the first one stored.
    EXPECT_EQ(repository_.RequestCount(), 1u);
}

TEST_F(CommandRun, FailedUpdateCheckIsAskedOncePerDayAndCanBeTurnedOff) {
    repository_.Route("GET", "/nb/list/pelorin-service", testsupport::Reply{503, "busy"}, testsupport::Use::AtLeastOnce);
    // This run must come first: after a real check the remembered result alone would keep the
    // count at 0, and the switch would not be tested.
    const RunResult turnedOff = run({"clusters", "-h"}, {{"PELORIN_UPDATE_CHECK", "off"}});
    EXPECT_EQ(turnedOff.Status, 0);
    EXPECT_EQ(turnedOff.Err, "");
    EXPECT_EQ(repository_.RequestCount(), 0u);
    for (int i = 0; i < 2; ++i) {
        const RunResult r = run({"clusters", "-h"});
        EXPECT_EQ(r.Status, 0);
        EXPECT_EQ(r.Err, "");
    }
    // The first run of the loop asks and gets the 503; the second must not ask again, so the
    // failed check is remembered as well. The request also shows that the turned-off run did not
    // count as a check.
    EXPECT_EQ(repository_.RequestCount(), 1u);
}

}  // namespace
