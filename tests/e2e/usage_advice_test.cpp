// What a user who types something wrong is told, by the real plug-in against
// halvo-sim: words a command does not take are refused before anything is
// sent, a misspelt command or flag is followed by the nearest names, and a
// command ends with the next step where there is an obvious one. Each case
// states the stream its text goes to (standard error under --json and for
// cluster-token) and what reached the service.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plugin_home.h"
#include "sdk/common/json/reader.h"
#include "support/e2e.h"

namespace {

using e2e::PluginHome;
using e2e::ServiceRequests;
using e2e::Summaries;
using testsupport::HalvoSim;
using testsupport::RunResult;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using Lines = std::vector<std::string>;

// Runs the plug-in with mistyped, surplus or missing words, and with names the sim does not know,
// and compares exit status, text and output stream with what the user should see. Most tests walk
// a table of cases that share one sim and one home: a row's command is run, its text is taken from
// the stream the row names while the other stream must be empty, and the requests the sim recorded
// show whether anything was sent. Those requests add up across runs, so a test that checks them
// after several commands clears them before each one.
enum class Stream { Out, Err };

// Used for trace messages only. Words are joined by single spaces without quoting, so an empty
// argument shows merely as a trailing space.
std::string line(const Lines& args) {
    std::string typed = "nb pel";
    for (const std::string& arg : args) typed += " " + arg;
    return typed;
}

// The text on the stream the case names; the other one must be empty.
const std::string& onlyOn(const RunResult& run, Stream stream) {
    // EXPECT rather than ASSERT, because ASSERT macros need a function that returns void. Text on
    // the wrong stream is reported and the caller's own checks still run.
    EXPECT_EQ(stream == Stream::Out ? run.Err : run.Out, "");
    // The reference points into run, so the caller must keep the RunResult alive while it uses the
    // text.
    return stream == Stream::Out ? run.Out : run.Err;
}

TEST(UsageAdvice, MoreArgumentsThanACommandTakesAreRefusedBeforeAnythingIsSent) {
    struct Case {
        Lines args;
        Stream stream;
        std::string why;
    };
    // The rows also fix what counts as an argument. Flags and their values do not, wherever they
    // stand: cluster-config c1 --merge c2 has two arguments, c1 and c2. An empty string does
    // count, and so does -1 after "--", although it starts with a dash. The message quotes all the
    // arguments, not just the surplus ones, so the user can see which word slipped in.
    const Case cases[] = {
        {{"clusters", "prod"}, Stream::Out, "too many arguments for clusters, which takes none: 'prod'"},
        {{"clusters", "prod", "--json"}, Stream::Err, "too many arguments for clusters, which takes none: 'prod'"},
        {{"cluster-rm", "t5", "t6", "t7", "-f"}, Stream::Out,
         "too many arguments for cluster-rm, which takes at most 1: 't5' 't6' 't7'"},
        {{"cluster-get", "prod", "staging"}, Stream::Out,
         "too many arguments for cluster-get, which takes at most 1: 'prod' 'staging'"},
        {{"cluster-config", "c1", "--merge", "c2"}, Stream::Out,
         "too many arguments for cluster-config, which takes at most 1: 'c1' 'c2'"},
        {{"cluster-wait", "c1", "c2", "--json"}, Stream::Err,
         "too many arguments for cluster-wait, which takes at most 1: 'c1' 'c2'"},
        {{"cluster-create", "dev", "--name", "dev"}, Stream::Out,
         "too many arguments for cluster-create, which takes none: 'dev'"},
        {{"cluster-subnet-add", "c1", "s1", "s2"}, Stream::Out,
         "too many arguments for cluster-subnet-add, which takes at most 2: 'c1' 's1' 's2'"},
        {{"cluster-service-bind", "c1", "default", "db-1", "db-2"}, Stream::Out,
         "too many arguments for cluster-service-bind, which takes at most 3: 'c1' 'default' 'db-1' 'db-2'"},
        {{"cluster-token", "c1", "c2"}, Stream::Err,
         "too many arguments for cluster-token, which takes at most 1: 'c1' 'c2'"},
        {{"workers", "c1", "c2"}, Stream::Out, "too many arguments for workers, which takes at most 1: 'c1' 'c2'"},
        {{"worker-add", "x", "c1", "3"}, Stream::Out,
         "too many arguments for worker-add, which takes at most 2: 'x' 'c1' '3'"},
        {{"worker-get", "w1", "w2"}, Stream::Out, "too many arguments for worker-get, which takes at most 1: 'w1' 'w2'"},
        {{"datacenters", "dal10"}, Stream::Out, "too many arguments for datacenters, which takes none: 'dal10'"},
        {{"machine-types", "dal10", "fra02"}, Stream::Out,
         "too many arguments for machine-types, which takes at most 1: 'dal10' 'fra02'"},
        {{"vlans", "dal10", ""}, Stream::Out, "too many arguments for vlans, which takes at most 1: 'dal10' ''"},
        {{"subnets", "--", "-1"}, Stream::Out, "too many arguments for subnets, which takes none: '-1'"},
        {{"webhook-create", "c1", "--cluster", "c1", "--type", "slack", "--url", "https://hooks.example/x"},
         Stream::Out, "too many arguments for webhook-create, which takes none: 'c1'"},
        {{"api", "https://a.example", "https://b.example"}, Stream::Out,
         "too many arguments for api, which takes at most 1: 'https://a.example' 'https://b.example'"},
        {{"credentials-unset", "now"}, Stream::Out, "too many arguments for credentials-unset, which takes none: 'now'"},
        {{"init", "--host", "https://a.example", "again"}, Stream::Out,
         "too many arguments for init, which takes none: 'again'"},
    };
    HalvoSim sim({"--clusters", "1"});
    PluginHome home(sim);
    for (const Case& c : cases) {
        SCOPED_TRACE(line(c.args));
        sim.ClearRequests();
        const RunResult run = home.Run(c.args);
        EXPECT_EQ(run.Status, 1);
        // Only the start is compared, since the command's help follows. For {"clusters", "prod"}
        // the text must begin with the usage error, an empty line, "NAME:" and then "    clusters
        // - ".
        EXPECT_THAT(onlyOn(run, c.stream),
                    ::testing::StartsWith("Incorrect Usage: " + c.why + "\n\nNAME:\n    " + c.args.front() + " - "));
        EXPECT_THAT(Summaries(ServiceRequests(sim)), IsEmpty());
    }
    // The api and init rows name other endpoints, and a refused command must not store them. A
    // changed endpoint would also send later rows' requests elsewhere, and the check for no
    // requests would then pass for the wrong reason.
    EXPECT_TRUE(home.Setting("api-endpoint").AsString() == sim.URL());
}

// A list of workers is still a list, and too few arguments are still the
// command's own failure.
TEST(UsageAdvice, ListsOfWorkersAndMissingArgumentsAreAsBefore) {
    HalvoSim sim({"--clusters", "1", "--workers", "3"});
    PluginHome home(sim);
    const auto listed = json::Parse(sim.Authorized("GET", "/v1/clusters/cluster-1/workers").Body);
    // The test stops here unless there are exactly three workers, because ids[0] to ids[2] are
    // read below without a further check.
    ASSERT_TRUE(listed && listed->IsArray() && listed->AsArray().size() == 3);
    Lines ids;
    for (const json::Value& worker : listed->AsArray()) ids.push_back(worker.AsObject().at("id").AsString());
    // Starts from zero, so that the three requests expected below are the command's own, whatever
    // the listing above left behind.
    sim.ClearRequests();

    const RunResult rebooted = home.Run({"worker-reboot", "cluster-1", ids[0], ids[1], ids[2], "-f"});
    EXPECT_EQ(rebooted.Status, 0) << rebooted.Out;
    EXPECT_EQ(rebooted.Err, "");
    // One request per worker: three IDs on one command line give three.
    EXPECT_EQ(Summaries(ServiceRequests(sim)).size(), 3u);

    sim.ClearRequests();
    const RunResult missing = home.Run({"cluster-get"});
    EXPECT_EQ(missing.Status, 1);
    // A missing argument is reported as FAILED with its own message, without "Incorrect Usage" and
    // without the command's help.
    EXPECT_EQ(missing.Out, "FAILED\nCluster ID is required\n\n\n");
    EXPECT_THAT(Summaries(ServiceRequests(sim)), IsEmpty());
}

TEST(UsageAdvice, MisspeltCommandsAndFlagsAreFollowedByTheNearestNames) {
    struct Case {
        Lines args;
        int status;
        Stream stream;
        std::string start;  // the text, up to the command's help when there is one
    };
    // An unknown command ends with status 3 on standard error, an unknown flag with status 1 and
    // the command's help. The flag is echoed with one dash even when typed with two, while the
    // suggestion has two. Several near names are listed together, as for "worker", and when
    // nothing is near, as for "deploy" or --bogus, the suggestion is left out. A valid --json
    // ahead of the bad flag still moves the text to standard error.
    const Case cases[] = {
        {{"clsuters"}, 3, Stream::Err, "No help topic for 'clsuters'\nDid you mean this?\n   nb pel clusters\n"},
        {{"worker-rebot", "c1", "w1", "-f"}, 3, Stream::Err,
         "No help topic for 'worker-rebot'\nDid you mean this?\n   nb pel worker-reboot\n"},
        {{"worker", "c1"}, 3, Stream::Err,
         "No help topic for 'worker'\nDid you mean one of these?\n   nb pel workers\n   nb pel worker-rm\n"
         "   nb pel worker-add\n"},
        {{"deploy", "app"}, 3, Stream::Err, "No help topic for 'deploy'\n"},
        {{"clusters", "--jsn"}, 1, Stream::Out,
         "Incorrect Usage: flag provided but not defined: -jsn\nDid you mean --json?\n\nNAME:\n"},
        {{"cluster-get", "c1", "--json", "--jsn"}, 1, Stream::Err,
         "Incorrect Usage: flag provided but not defined: -jsn\nDid you mean --json?\n\nNAME:\n"},
        {{"cluster-create", "--name", "dev", "--worker", "3"}, 1, Stream::Out,
         "Incorrect Usage: flag provided but not defined: -worker\nDid you mean --workers?\n\nNAME:\n"},
        {{"cluster-rm", "c1", "--bogus"}, 1, Stream::Out,
         "Incorrect Usage: flag provided but not defined: -bogus\n\nNAME:\n"},
    };
    HalvoSim sim({"--clusters", "1"});
    PluginHome home(sim);
    for (const Case& c : cases) {
        SCOPED_TRACE(line(c.args));
        sim.ClearRequests();
        const RunResult run = home.Run(c.args);
        EXPECT_EQ(run.Status, c.status);
        const std::string& text = onlyOn(run, c.stream);
        // substr stops at the end of a shorter text, so too little output fails the comparison
        // instead of throwing.
        EXPECT_EQ(text.substr(0, c.start.size()), c.start);
        // No help follows an unknown command, so the whole text must match. This catches a surplus
        // suggestion, such as a fourth name after worker-add, which the comparison of the start
        // would let through.
        if (c.status == 3) {
            EXPECT_EQ(text, c.start);
        }
        EXPECT_THAT(Summaries(ServiceRequests(sim)), IsEmpty());
    }
}

TEST(UsageAdvice, ANewClusterNamesTheCommandThatWaitsForIt) {
    HalvoSim sim;
    PluginHome home(sim);
    const RunResult run = home.Run({"cluster-create", "--name", "dev"});
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Out, "Creating cluster...\nOK\nThe cluster is being created. To wait until it is ready, run nb pel "
                       "cluster-wait dev.\n");
    EXPECT_EQ(run.Err, "");
    // ElementsAre with one matcher demands exactly one request, so the command leaves the waiting
    // to the user and does not ask for the cluster's state itself. Only the start of the body is
    // fixed; the fields after the name are left open.
    EXPECT_THAT(Summaries(ServiceRequests(sim)), ElementsAre(HasSubstr("POST /v1/clusters {\"name\":\"dev\"")));
}

// The service's 404 for the one cluster a command names ends with where to
// see the clusters; other 404s do not.
TEST(UsageAdvice, AClusterTheServiceDoesNotKnowPointsToTheListOfClusters) {
    const std::string hint = "To see the names and IDs of your clusters, run nb pel clusters.\n";
    struct Case {
        Lines args;
        Stream stream;
        bool hinted;
    };
    // The last row names an unknown worker, not a cluster, so a list of clusters would not help
    // and no hint is expected. In the worker-rm row both names are given, but it is the cluster
    // that is unknown, so the hint appears.
    const Case cases[] = {
        {{"cluster-get", "nope"}, Stream::Out, true},
        {{"cluster-get", "nope", "--json"}, Stream::Err, true},
        {{"cluster-rm", "nope", "-f"}, Stream::Out, true},
        {{"cluster-config", "nope"}, Stream::Out, true},
        {{"cluster-wait", "nope"}, Stream::Out, true},
        {{"workers", "nope"}, Stream::Out, true},
        {{"worker-add", "nope", "2"}, Stream::Out, true},
        {{"worker-rm", "nope", "w1", "-f"}, Stream::Out, true},
        {{"cluster-subnet-add", "nope", "1541235"}, Stream::Out, true},
        {{"worker-get", "w-nope"}, Stream::Out, false},
    };
    HalvoSim sim({"--clusters", "1"});
    PluginHome home(sim);
    for (const Case& c : cases) {
        SCOPED_TRACE(line(c.args));
        const RunResult run = home.Run(c.args);
        EXPECT_EQ(run.Status, 1);
        const std::string& text = onlyOn(run, c.stream);
        EXPECT_THAT(text, HasSubstr("FAILED\n"));
        // This also matches "w-nope", so one check covers the worker row too.
        EXPECT_THAT(text, HasSubstr("nope"));
        if (c.hinted) {
            // Right after the service's error, before the last empty line.
            const std::size_t incident = text.rfind("\nIncident ID: ");
            ASSERT_NE(incident, std::string::npos) << text;
            // incident is the position of the newline before "Incident ID: ", so the search starts
            // one further on to find the end of that line. Everything after it must be the hint
            // and one empty line, which leaves no room for other text.
            EXPECT_EQ(text.substr(text.find('\n', incident + 1) + 1), hint + "\n");
        } else {
            EXPECT_THAT(text, Not(HasSubstr(hint)));
        }
    }
}

}  // namespace
