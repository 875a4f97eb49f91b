// The cluster commands as a user runs them: the real plug-in against
// halvo-sim, comparing the output byte for byte and the requests the
// service received.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "plugin_home.h"
#include "support/e2e.h"

namespace {

using e2e::ServiceRequests;
using e2e::Summaries;
using testsupport::RunResult;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::MatchesRegex;
using ::testing::StartsWith;

// Runs the plug-in as a separate command against a simulated service and compares exit status,
// printed text and recorded requests. Each test gets a fresh fixture, so clusters, faults and
// requests do not carry over between tests. A test usually prepares the service with answer() or
// createCluster(), runs a command through pel(), then checks run.Out and sent(). Faults and
// recorded requests do last for the whole test, so loops over several cases clear them where a
// former round could affect the next.
class ClusterCommands : public ::testing::Test {
protected:
    testsupport::HalvoSim sim_;
    // Must stay below sim_: members are built in declaration order and this one is constructed
    // from the simulator. Destruction runs in reverse, so the simulator outlives the home that
    // refers to it.
    e2e::PluginHome home_{sim_};

    // The input is what the command reads from standard input. Left empty, a question gets no
    // answer, which ClusterRmAsksFirst relies on. The env pairs switch on such things as
    // NUBIRA_COLOR and NUBIRA_TRACE for this run.
    RunResult pel(const std::vector<std::string>& args, const std::string& input = "",
                  const testsupport::Headers& env = {}) const {
        return home_.Run(args, input, env);
    }
    // One string per request in the order received: method and path, followed by the body when
    // there is one, as in "POST /v1/clusters {...}". The list covers everything since the last
    // ClearRequests, not just the latest run.
    std::vector<std::string> sent() const { return Summaries(ServiceRequests(sim_)); }

    // Makes the stand-in answer one method and path with this status and body.
    void answer(const std::string& method, const std::string& path, int status, const std::string& body) const {
        // The body is pasted in as JSON, without quotes, so it must be a complete JSON value.
        // Method and path are put between quotes without any escaping, so they must not hold
        // quotes or backslashes.
        sim_.SetFaults(R"({"method": ")" + method + R"(", "path": ")" + path + R"(", "status": )" +
                      std::to_string(status) + R"(, "body": )" + body + "}");
    }

    // A cluster created directly at the stand-in.
    void createCluster(const std::string& name) const {
        testsupport::HttpAnswer created = sim_.Authorized(
            "POST", "/v1/clusters",
            R"({"name": ")" + name + R"(", "machineType": "free", "workerNum": 1, "billing": "hourly"})");
        EXPECT_EQ(created.Status, 201) << created.Body;
        // Forgets the set-up POST, so that sent() afterwards lists just what the plug-in itself
        // requested.
        sim_.ClearRequests();
    }
};

// The column each tab-separated value of a line starts in (1-based), with
// tab stops every eight columns.
std::size_t valueColumn(const std::string& line) {
    // Counted from zero while scanning; the 1 is added on return. "Name:" with two tabs goes 5, 8,
    // 16 and gives 17. "Workers:" already fills eight columns, so its single tab goes from 8 to 16
    // and also gives 17.
    std::size_t column = 0;
    std::size_t i = 0;
    for (; i < line.size() && line[i] != '\t'; ++i) ++column;
    // A tab moves to the next multiple of eight even when the column is already on one, hence the
    // division before adding 1. Just the first run of tabs counts; a tab inside the value does not
    // matter.
    for (; i < line.size() && line[i] == '\t'; ++i) column = (column / 8 + 1) * 8;
    return column + 1;
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    // getline drops the line end, keeps empty lines in the middle and adds no empty entry after a
    // final line end. Tests that index into the result depend on this.
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

TEST_F(ClusterCommands, ClustersWithNoClustersPrintsTheHeaderOnly) {
    // No argument: clusters takes none and refuses one (an argument used to
    // be ignored).
    RunResult run = pel({"clusters"});
    EXPECT_EQ(run.Status, 0) << run.Err;
    // Each heading is followed by three spaces, the last one too, so the line ends in blanks that
    // an editor must not trim.
    EXPECT_EQ(run.Out, "Listing clusters...\nOK\nName   ID   State   Created   Workers   \n");
    EXPECT_THAT(sent(), ElementsAre("GET /v1/clusters"));
}

TEST_F(ClusterCommands, ClustersShowsEveryClusterWithDashesForEmptyCells) {
    // The second cluster has an empty state and date, which become dashes, and a worker count of
    // zero, which must stay "0" because it is a real value and not a missing one.
    answer("GET", "/v1/clusters", 200,
           R"([{"name": "prod", "id": "a1", "state": "normal", "createdDate": "2024-05-01T10:00:00+0000",)"
           R"( "workerCount": 12},)"
           R"( {"name": "new", "id": "b22", "state": "", "createdDate": "", "workerCount": 0}])");
    RunResult run = pel({"clusters"});
    EXPECT_EQ(run.Status, 0) << run.Err;
    // A column is as wide as its longest cell plus three spaces: "b22" makes the ID column 3 + 3 =
    // 6 wide. The last column is not padded to its heading, so "12" is followed by three spaces
    // and no more.
    EXPECT_EQ(run.Out,
              "Listing clusters...\n"
              "OK\n"
              "Name   ID    State    Created                    Workers   \n"
              "prod   a1    normal   2024-05-01T10:00:00+0000   12   \n"
              "new    b22   -        -                          0   \n");
}

TEST_F(ClusterCommands, ClusterGetShowsTheDetailsInColumn17) {
    answer("GET", "/v1/clusters/prod", 200,
           R"({"id": "a1", "name": "prod", "state": "normal", "createdDate": "2024-05-01T10:00:00+0000",)"
           R"( "serverURL": "https://dal10.example:31000", "ingressHostname": "",)"
           R"( "ingressSecretName": "prod-secret", "workerCount": 3})");
    // One argument: a second used to be ignored and is refused now.
    RunResult run = pel({"cluster-get", "prod"});
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Out,
              "Retrieving cluster prod...\n"
              "OK\n"
              "Name:\t\tprod\n"
              "ID:\t\ta1\n"
              "Created:\t2024-05-01T10:00:00+0000\n"
              "State:\t\tnormal\n"
              "Master URL:\thttps://dal10.example:31000\n"
              "Dashboard URL:\thttps://dal10.example:31000/ui\n"
              "Ingress host:\t-\n"
              "Ingress secret:\tprod-secret\n"
              "Workers:\t3\n");
    const std::vector<std::string> details = lines(run.Out);
    // Starts at 2 to skip the progress line and "OK", which hold no tab. The check catches a label
    // that is given too few or too many tabs, such as a new one longer than 15 characters.
    for (std::size_t i = 2; i < details.size(); ++i) {
        SCOPED_TRACE(details[i]);
        EXPECT_EQ(valueColumn(details[i]), 17u);
    }
    EXPECT_THAT(sent(), ElementsAre("GET /v1/clusters/prod"));
}

TEST_F(ClusterCommands, ClusterGetDashboardAddressFollowsTheMasterURL) {
    struct Case {
        const char* masterURL;
        const char* dashboard;
    };
    // "/ui" is added to the path, not to the end of the text: a query stays behind it, and a slash
    // already ending the path is not doubled, so "/api/?x=1" becomes "/api/ui?x=1". An address
    // that cannot be parsed, or an empty one, gives a dash.
    const Case cases[] = {
        {"https://h.example:31000", "https://h.example:31000/ui"},
        {"https://h.example:31000/api", "https://h.example:31000/api/ui"},
        {"https://h.example/api/?x=1", "https://h.example/api/ui?x=1"},
        {"::not a url", "-"},
        {"", "-"},  // a cluster still being set up has no master yet
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.masterURL);
        // Every round uses the same path, so the answer of the previous round is dropped before
        // the next one is set.
        sim_.ClearFaults();
        answer("GET", "/v1/clusters/c1", 200,
               std::string(R"({"id": "c1", "name": "c1", "serverURL": ")") + c.masterURL + R"("})");
        RunResult run = pel({"cluster-get", "c1"});
        EXPECT_EQ(run.Status, 0) << run.Err;
        // The line ends on both sides pin the whole line. Without the last one, a wrong "/ui/ui"
        // would still match an expected "/ui".
        EXPECT_THAT(run.Out, HasSubstr(std::string("\nDashboard URL:\t") + c.dashboard + "\n"));
    }
}

// The service's records can hold any name; a terminal must never receive
// the escape sequences in one (here: retitle the window, clear the screen).
const std::string EvilName = "evil\x1b]0;owned\x07\x1b[2J";
const std::string EvilNameJSON = R"(evil\u001b]0;owned\u0007\u001b[2J)";
// The same characters as the JSON form, but here they are the literal text expected on the
// terminal: each control character appears as six visible ones.
const std::string EvilNameShown = R"(evil\u001b]0;owned\u0007\u001b[2J)";

// No control character but line ends, tabs and, with colours on, the
// plug-in's own colour sequences.
void expectNoRawControls(const std::string& out) {
    // Removes the reset sequence and the bold colours 1;30 to 1;38. An escape character left after
    // this did not come from that set and fails the loop below. A new colour style in the plug-in
    // needs adding here.
    const std::string plain = std::regex_replace(out, std::regex("\x1b\\[(0|1;3[0-8])m"), "");
    // The unsigned type matters: where char is signed, the bytes of non-ASCII UTF-8 text would be
    // negative and fail the comparison with 0x20.
    for (unsigned char c : plain) {
        EXPECT_TRUE(c >= 0x20 || c == '\n' || c == '\t') << "raw control " << int(c) << " in:\n" << out;
        // Delete lies above 0x20, so the range check lets it through and it needs a test of its
        // own.
        EXPECT_NE(c, 0x7f) << out;
    }
    // U+009B, the one-character form of escape plus "[", is encoded as C2 9B. Both bytes pass the
    // loop above, so the pair is searched for.
    EXPECT_EQ(plain.find("\xc2\x9b"), std::string::npos) << out;
}

TEST_F(ClusterCommands, ControlCharactersFromTheServiceAreShownEscaped) {
    answer("GET", "/v1/clusters", 200,
           R"([{"name": ")" + EvilNameJSON + R"(", "id": "a1", "state": "normal\u009b2J", "createdDate": "",)"
           R"( "workerCount": 1}])");
    // The escaped name is 4 + 6 + 8 + 6 + 6 + 3 = 33 characters, so the heading "Name" is padded
    // to 36. Measuring the unescaped name would leave the columns out of line.
    RunResult run = pel({"clusters"});
    EXPECT_EQ(run.Status, 0) << run.Err;
    // The columns are as wide as the escaped text the terminal shows.
    EXPECT_EQ(run.Out,
              "Listing clusters...\n"
              "OK\n"
              "Name                                ID   State            Created   Workers   \n" +
                  EvilNameShown + "   a1   normal\\u009b2J   -         1   \n");
    expectNoRawControls(pel({"clusters"}, "", {{"NUBIRA_COLOR", "true"}}).Out);

    sim_.ClearFaults();
    // The state holds a line end followed by "OK", which printed raw would look like a line of the
    // plug-in's own output.
    answer("GET", "/v1/clusters/c1", 200,
           R"({"id": "a1", "name": ")" + EvilNameJSON + R"(", "state": "normal\r\nOK\u007f",)"
           R"( "serverURL": "https://h.example\u001b[8m", "ingressSecretName": "s\tx"})");
    run = pel({"cluster-get", "c1"});
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_THAT(run.Out, HasSubstr("\nName:\t\t" + EvilNameShown + "\n"));
    EXPECT_THAT(run.Out, HasSubstr("\nState:\t\tnormal\\u000d\\u000aOK\\u007f\n"));
    EXPECT_THAT(run.Out, HasSubstr("\nMaster URL:\thttps://h.example\\u001b[8m\n"));
    // The tab is the exception: it is printed as it is, while carriage return, line feed and
    // delete in the state above are escaped.
    EXPECT_THAT(run.Out, HasSubstr("\nIngress secret:\ts\tx\n"));
    expectNoRawControls(run.Out);
    expectNoRawControls(pel({"cluster-get", "c1"}, "", {{"NUBIRA_COLOR", "true"}}).Out);
}

// The stand-in's own error repeats the name it did not find.
TEST_F(ClusterCommands, ControlCharactersInServiceErrorsAreShownEscaped) {
    for (const char* colour : {"false", "true"}) {
        SCOPED_TRACE(colour);
        RunResult run = pel({"cluster-get", EvilName}, "", {{"NUBIRA_COLOR", colour}});
        EXPECT_EQ(run.Status, 1);
        EXPECT_THAT(run.Out, HasSubstr("The specified cluster could not be found: " + EvilNameShown + " (E0301)\n"));
        expectNoRawControls(run.Out);
        // The exact opening is compared without colours, where no colour sequences can be mixed
        // into it. The error text above is checked in both modes.
        if (std::string(colour) == "false") {
            EXPECT_THAT(run.Out, StartsWith("Retrieving cluster " + EvilNameShown + "...\nFAILED\n\n"));
        }
    }
}

TEST_F(ClusterCommands, ClusterArgumentIsRequired) {
    for (const char* command : {"cluster-get", "cluster-rm", "cluster-config"}) {
        SCOPED_TRACE(command);
        RunResult run = pel({command});
        EXPECT_EQ(run.Status, 1);
        EXPECT_EQ(run.Out, "FAILED\nCluster ID is required\n\n\n");
    }
    // Checked once after the loop: none of the three commands may contact the service before it
    // has its argument.
    EXPECT_THAT(sent(), IsEmpty());
}

TEST_F(ClusterCommands, ServiceErrorsShowDescriptionCodeAndIncident) {
    // "% g" would be a valid printf conversion, so this description shows that service text is
    // printed as data and not used as a format.
    answer("GET", "/v1/clusters/nope", 404,
           R"({"incidentID": "inc-42", "code": "E0301", "description": "The cluster 100% gone", "type": "NotFound"})");
    RunResult run = pel({"cluster-get", "nope"});
    EXPECT_EQ(run.Status, 1);
    // A 404 for the named cluster ends with where to see the clusters.
    EXPECT_EQ(run.Out,
              "Retrieving cluster nope...\nFAILED\n\nThe cluster 100% gone (E0301)\nIncident ID: inc-42\n"
              "To see the names and IDs of your clusters, run nb pel clusters.\n\n");
}

TEST_F(ClusterCommands, TheStandInsOwnErrorsReachTheUser) {
    RunResult run = pel({"cluster-rm", "missing", "-f"});
    EXPECT_EQ(run.Status, 1);
    // A pattern is used because the incident ID is not fixed by the test. It must match the whole
    // output, so extra lines still fail.
    EXPECT_THAT(run.Out, MatchesRegex("Removing cluster missing\\.\\.\\.\nFAILED\n\n"
                                      "The specified cluster could not be found: missing \\(E0301\\)\n"
                                      "Incident ID: [-0-9a-f]+\n"
                                      "To see the names and IDs of your clusters, run nb pel clusters.\n\n"));
}

TEST_F(ClusterCommands, ClusterRmAsksFirst) {
    // One cluster serves all the cases: a refused question sends no request, so it is still there
    // for the case that answers "YES".
    createCluster("c1");
    struct Case {
        std::vector<std::string> args;
        std::string input;
        std::string out;
        int status;
        bool removed;
    };
    // The expected text repeats the answer after the prompt, as read from the input. With no input
    // a bare line end closes the prompt line instead.
    const Case cases[] = {
        {{"cluster-rm", "c1"}, "no\n", "Remove the cluster? [c1] (Y/N)> no\nFAILED\nOperation cancelled\n\n\n", 1,
         false},
        // No terminal and no answer: the cancellation says why and names -f.
        {{"cluster-rm", "c1"}, "",
         "Remove the cluster? [c1] (Y/N)> \nFAILED\nOperation cancelled: standard input is not a terminal and gave no "
         "answer. Give -f to go ahead without the question.\n\n\n",
         1, false},
        // (A second argument used to be ignored here; it is refused now.)
        {{"cluster-rm", "c1"}, "YES\n", "Remove the cluster? [c1] (Y/N)> YES\nRemoving cluster c1...\nOK\n", 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        sim_.ClearRequests();
        RunResult run = pel(c.args, c.input);
        EXPECT_EQ(run.Status, c.status) << run.Err;
        EXPECT_EQ(run.Out, c.out);
        if (c.removed) EXPECT_THAT(sent(), ElementsAre("GET /v1/clusters/c1", "DELETE /v1/clusters/c1"));
        else EXPECT_THAT(sent(), IsEmpty());
    }
}

TEST_F(ClusterCommands, ClusterRmWithForceAsksNothing) {
    createCluster("c1");
    RunResult run = pel({"cluster-rm", "-f", "c1"});
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Out, "Removing cluster c1...\nOK\n");
    // The ID first: the kubeconfig entries a merge wrote carry it.
    EXPECT_THAT(sent(), ElementsAre("GET /v1/clusters/c1", "DELETE /v1/clusters/c1"));
}

TEST_F(ClusterCommands, ClusterCreateSendsTheRequestTheFlagsDescribe) {
    // Two expectations are read from args: args[1] must be the cluster's name, so --name comes
    // first, and a free case with more than six words is expected to print the note about ignored
    // flags.
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string body;
        bool paid;
    };
    // The bodies are compared as text, so key order and empty fields count. A free cluster sends
    // one worker even when --workers 0 is given, and blanks the data center and VLANs.
    const Case cases[] = {
        {"defaults", {"--name", "c1"},
         R"({"name":"c1","machineType":"free","dataCenter":"","privateVlan":"","publicVlan":"","workerNum":1,)"
         R"("billing":"hourly","isolation":"public"})",
         false},
        {"free ignores the placement flags",
         {"--name", "c2", "--machine-type", "free", "--datacenter", "dal10", "--public-vlan", "1502182",
          "--private-vlan", "1502181", "--workers", "0"},
         R"({"name":"c2","machineType":"free","dataCenter":"","privateVlan":"","publicVlan":"","workerNum":1,)"
         R"("billing":"hourly","isolation":"public"})",
         false},
        {"paid",
         {"--name", "c4", "--machine-type", "u1c.2x4", "--datacenter", "dal10", "--public-vlan", "1502182",
          "--private-vlan", "1502181", "--workers", "3", "--isolation", "private"},
         R"({"name":"c4","machineType":"u1c.2x4","dataCenter":"dal10","privateVlan":"1502181",)"
         R"("publicVlan":"1502182","workerNum":3,"billing":"hourly","isolation":"private"})",
         true},
        {"paid without VLANs",
         {"--name", "c5", "--machine-type", "b1c.4x16", "--datacenter", "dal10", "--workers", "2"},
         R"({"name":"c5","machineType":"b1c.4x16","dataCenter":"dal10","privateVlan":"","publicVlan":"",)"
         R"("workerNum":2,"billing":"hourly","isolation":"public"})",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim_.ClearRequests();
        std::vector<std::string> args = {"cluster-create"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        // Tracing is on because the "Account is paid" line checked below is looked for in the
        // error output. Standard output must stay the same with it.
        RunResult run = pel(args, "", {{"NUBIRA_TRACE", "true"}});
        EXPECT_EQ(run.Status, 0) << run.Out << run.Err;
        EXPECT_EQ(run.Out, "Creating cluster...\nOK\nThe cluster is being created. To wait until it is ready, run nb pel "
                           "cluster-wait " + c.args[1] + ".\n");
        // The free cluster's placement flags are named before anything is sent.
        EXPECT_EQ(run.Err.find("Note: --datacenter, --public-vlan, --private-vlan ignored for a free cluster") !=
                      std::string::npos,
                  c.args.size() > 6 && !c.paid);
        EXPECT_THAT(sent(), ElementsAre("POST /v1/clusters " + c.body));
        EXPECT_EQ(run.Err.find("Account is paid, VLAN and data center will be sent in request\n") != std::string::npos,
                  c.paid);
    }
}

TEST_F(ClusterCommands, ClusterCreateRequiredFlags) {
    struct Case {
        std::vector<std::string> args;
        const char* missing;
    };
    // The first case lacks both flags and shows that the data center is reported before the name.
    // "Free" with a capital is not taken as the free type, so it needs a data center. With no
    // machine type, just the name is missing.
    const Case cases[] = {
        {{"--machine-type", "u1c.2x4"}, "datacenter"},
        {{"--machine-type", "Free", "--name", "c1"}, "datacenter"},
        {{"--machine-type", "u1c.2x4", "--datacenter", "dal10"}, "name"},
        {{"--datacenter", "dal10"}, "name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.missing);
        std::vector<std::string> args = {"cluster-create"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        RunResult run = pel(args);
        EXPECT_EQ(run.Status, 1);
        EXPECT_EQ(run.Out, std::string("Creating cluster...\nFAILED\nParameter --") + c.missing + " is required\n\n\n");
    }
    EXPECT_THAT(sent(), IsEmpty());
}

TEST_F(ClusterCommands, ClusterCreateShowsTheServicesRefusal) {
    createCluster("taken");
    RunResult run = pel({"cluster-create", "--name", "taken"});
    EXPECT_EQ(run.Status, 1);
    // Unlike the 404 errors, this refusal ends after the incident ID, without the hint to list the
    // clusters.
    EXPECT_THAT(run.Out, MatchesRegex("Creating cluster\\.\\.\\.\nFAILED\n\n"
                                      "A cluster with the name taken already exists\\. \\(E0401\\)\n"
                                      "Incident ID: [-0-9a-f]+\n\n"));
}

TEST_F(ClusterCommands, ClusterConfigStoresTheYAMLAndPrintsTheExportLine) {
    createCluster("c1");
    RunResult run = pel({"cluster-config", "c1"}, "", {{"NUBIRA_TRACE", "true"}});
    // Stops the test here on failure, since the directory listing below throws when the folder
    // does not exist.
    ASSERT_EQ(run.Status, 0) << run.Out << run.Err;

    const std::filesystem::path clusterDir = home_.Nubira() / "plugins/pelorin-service/clusters/c1";
    std::vector<std::filesystem::path> yaml;
    for (const auto& entry : std::filesystem::directory_iterator(clusterDir)) {
        if (entry.path().extension() == ".yml") yaml.push_back(entry.path());
    }
    // Must be an ASSERT: front() on an empty vector is undefined.
    ASSERT_EQ(yaml.size(), 1u);
    std::ifstream file(yaml.front());
    const std::string content((std::istreambuf_iterator<char>(file)), {});
    EXPECT_THAT(content, HasSubstr("kind: Config"));

    EXPECT_EQ(run.Out,
              "Downloading cluster config for c1\n"
              "OK\n"
              "The configuration for c1 was downloaded successfully. Export environment variables to start using "
              "Kubernetes.\n"
              "\n"
              "export KUBECONFIG=" +
                  yaml.front().lexically_normal().string() + "\n");
    EXPECT_THAT(run.Err, HasSubstr("Current OS version detected: linux\n"));
    EXPECT_THAT(sent(), ElementsAre("GET /v1/clusters/c1/config"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(clusterDir.parent_path()), {}), 1)
        << "only the cluster's directory stays; the archive is gone";
}

TEST_F(ClusterCommands, ClusterConfigInColourMarksTheNameAndTheCommand) {
    createCluster("c1");
    RunResult run = pel({"cluster-config", "c1"}, "", {{"NUBIRA_COLOR", "true"}});
    ASSERT_EQ(run.Status, 0) << run.Out << run.Err;
    const std::vector<std::string> out = lines(run.Out);
    // Guards the indexing below. The five lines are progress, "OK", the message, an empty line and
    // the export command.
    ASSERT_EQ(out.size(), 5u);
    EXPECT_EQ(out[0], "Downloading cluster config for \x1b[1;36mc1\x1b[0m");
    EXPECT_THAT(out[2], StartsWith("The configuration for \x1b[1;36mc1\x1b[0m was downloaded"));
    EXPECT_EQ(out[3], "");
    // The colour spans the whole command including the path, and the reset comes last. "[^/]*"
    // requires the file to lie directly in the cluster's folder.
    EXPECT_THAT(out[4], MatchesRegex("\x1b\\[1;33mexport KUBECONFIG=/.*/clusters/c1/[^/]*\\.yml\x1b\\[0m"));
}

TEST_F(ClusterCommands, ClusterConfigFailureShowsTheServiceError) {
    RunResult run = pel({"cluster-config", "nope"});
    EXPECT_EQ(run.Status, 1);
    EXPECT_THAT(run.Out, MatchesRegex("Downloading cluster config for nope\nFAILED\n\n"
                                      "The specified cluster could not be found: nope \\(E0301\\)\n"
                                      "Incident ID: [-0-9a-f]+\n"
                                      "To see the names and IDs of your clusters, run nb pel clusters.\n\n"));
}

TEST_F(ClusterCommands, ClusterSubnetAdd) {
    createCluster("c1");
    RunResult run = pel({"cluster-subnet-add", "c1", "1541235"});
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Out, "Adding subnet to cluster...\nOK\n");
    // The subnet ID travels in the path, and the cluster is not looked up first.
    EXPECT_THAT(sent(), ElementsAre("PUT /v1/clusters/c1/subnets/1541235"));
}

TEST_F(ClusterCommands, ClusterSubnetAddNeedsExactlyTwoArguments) {
    const std::string help =
        "NAME:\n"
        "    cluster-subnet-add - Make an existing subnets in a provided Tavrix account available to a cluster\n"
        "\n"
        "    USAGE:\n"
        "       nubira pel cluster-subnet-add <cluster name or id> <subnet id>\n"
        "    \n";
    // Too few arguments give the usage text with an empty message, while too many get a message
    // that quotes each argument. Both are refused before a request is sent.
    RunResult fewer = pel({"cluster-subnet-add", "c1"});
    EXPECT_EQ(fewer.Status, 1);
    EXPECT_EQ(fewer.Out, e2e::UsageFailure("", help));
    // More are refused by the parser, as for every command, naming them.
    RunResult more = pel({"cluster-subnet-add", "c1", "s1", "s2"});
    EXPECT_EQ(more.Status, 1);
    EXPECT_EQ(more.Out, "Incorrect Usage: too many arguments for cluster-subnet-add, which takes at most 2: 'c1' 's1' "
                        "'s2'\n\n" + help);
    EXPECT_THAT(sent(), IsEmpty());
}

}  // namespace
