// The worker commands as a user runs them: the real plug-in against
// halvo-sim, comparing what it prints and what the service received.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plugin_home.h"
#include "support/e2e.h"

namespace {

using e2e::PluginHome;
using e2e::ServiceRequests;
using e2e::Summaries;
using testsupport::HalvoSim;
using Lines = std::vector<std::string>;

// Four workers covering every way a row is shown: complete, failed with a
// message (the hint), failed without one, and missing addresses.
const std::string WorkerList = R"([
  {"id":"w-ok","publicIP":"169.46.18.2","privateIP":"10.176.12.2","machineType":"b1c.4x16","state":"normal","status":"Ready"},
  {"id":"w-broken","publicIP":"169.46.18.3","privateIP":"10.176.12.3","machineType":"u1c.2x4","state":"Deploy_Failed",
   "status":"Deploy failed","errorMessage":"Out of disk"},
  {"id":"w-quiet","publicIP":"169.46.18.4","privateIP":"10.176.12.4","machineType":"u1c.2x4","state":"FAILED","status":"Stopped"},
  {"id":"w-new","machineType":"free","state":"provisioning","status":""}
])";

// The text names w9 whichever worker was asked for. The plug-in shows it unchanged, so tests that
// use it for another worker still expect "w9".
const std::string ServiceError =
    R"({"incidentID":"inc-5150","code":"E0302","description":"The specified worker could not be found: w9","type":"NotFound"})";

// Builds one fault for SetFaults. The body goes in without quotes, so it must itself be valid
// JSON: status 404 with ServiceError gives ..."status":404,"body":{"incidentID":...}}.
std::string fault(const std::string& method, const std::string& path, int status, const std::string& body) {
    return R"({"method":")" + method + R"(","path":")" + path + R"(","status":)" + std::to_string(status) +
           R"(,"body":)" + body + "}";
}

// Asks the simulator directly, not through the plug-in, for the workers a cluster has now. It
// clears the request log before returning, so that its own request does not show up in a test's
// comparison. Earlier requests go with it, so a test must compare those before it calls this.
std::vector<std::string> workerIDs(const HalvoSim& sim, const std::string& cluster) {
    auto list = json::Parse(sim.Authorized("GET", "/v1/clusters/" + cluster + "/workers").Body);
    std::vector<std::string> ids;
    // An answer that is not a JSON array gives an empty list, not an error. Tests that index into
    // the result check its size first or use at().
    if (list && list->IsArray()) {
        for (const json::Value& worker : list->AsArray()) ids.push_back(worker.AsObject().at("id").AsString());
    }
    sim.ClearRequests();
    return ids;
}

// Compared character for character, so the lines of four blanks are part of the expected text.
const std::string WorkerAddHelp =
    "NAME:\n"
    "    worker-add - Add a worker node to a cluster\n"
    "\n"
    "    USAGE:\n"
    "       nb pel worker-add <cluster name or id> <number to add>\n"
    "    \n"
    "    PARAMETERS:\n"
    "       --wait           Wait until the change has settled\n"
    "       --timeout value  How long to wait at most, such as 90s, 45m or 1h30m (default 60m)\n"
    "       --json           With --wait, print the cluster as JSON once it has settled\n"
    "    \n";

TEST(WorkerCommands, WorkersListsTheClusterWithHintsAndDashes) {
    HalvoSim sim({"--clusters", "2"});
    PluginHome home(sim);
    // The fault replaces the simulator's own list for cluster-2, so that rows of each kind can be
    // compared exactly.
    sim.SetFaults(fault("GET", "/v1/clusters/cluster-2/workers", 200, WorkerList));

    // One cluster: "workers cluster-1 cluster-2" used to list the last one's
    // workers and is refused now.
    auto run = home.Run({"workers", "cluster-2"});
    EXPECT_EQ(run.Status, 0) << run.Err;
    // Each column but the last is as wide as its longest cell plus three blanks: "w-broken" has 8
    // characters, so the ID column takes 11. The last column is not padded to a common width and
    // just ends in three blanks. Only w-broken gets the hint, since w-quiet failed without a
    // message, and states keep the service's capitals.
    EXPECT_EQ(run.Out,
              "Listing cluster workers...\n"
              "OK\n"
              "ID         Public IP     Private IP    Machine Type   State           Status   \n"
              "w-ok       169.46.18.2   10.176.12.2   b1c.4x16       normal          Ready   \n"
              "w-broken   169.46.18.3   10.176.12.3   u1c.2x4        Deploy_Failed   Deploy failed, run `nb pel "
              "worker-get w-broken` for more info   \n"
              "w-quiet    169.46.18.4   10.176.12.4   u1c.2x4        FAILED          Stopped   \n"
              "w-new      -             -             free           provisioning    -   \n");
    EXPECT_EQ(Summaries(ServiceRequests(sim)), Lines{"GET /v1/clusters/cluster-2/workers"});
}

TEST(WorkerCommands, WorkersAgainstTheLiveService) {
    HalvoSim sim({"--clusters", "1", "--workers", "2"});
    PluginHome home(sim);
    auto run = home.Run({"workers", "cluster-1"});
    EXPECT_EQ(run.Status, 0);
    // The newline before and the blank after the ID tie it to the first cell of a row, so a longer
    // ID that contains it does not count.
    for (const std::string& id : workerIDs(sim, "cluster-1")) EXPECT_NE(run.Out.find("\n" + id + " "), std::string::npos);

    // The service's own error for an unknown cluster, shown with its parts.
    run = home.Run({"workers", "nowhere"});
    EXPECT_EQ(run.Status, 1);
    EXPECT_TRUE(run.Out.starts_with("Listing cluster workers...\nFAILED\n\n")) << run.Out;
    EXPECT_NE(run.Out.find("nowhere"), std::string::npos);
    // The bracket closes the error code. The ID after it is made up by the service, so only the
    // text around it can be checked.
    EXPECT_NE(run.Out.find(")\nIncident ID: "), std::string::npos) << run.Out;
}

TEST(WorkerCommands, ServiceErrorShowsDescriptionCodeAndIncident) {
    HalvoSim sim({"--clusters", "1"});
    PluginHome home(sim);
    sim.SetFaults(fault("GET", "/v1/workers/w9", 404, ServiceError));
    auto run = home.Run({"worker-get", "w9"});
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Out,
              "Retrieving worker w9...\n"
              "FAILED\n"
              "\n"
              "The specified worker could not be found: w9 (E0302)\n"
              "Incident ID: inc-5150\n"
              "\n");
}

TEST(WorkerCommands, WorkerAddTakesTheClusterAndTheCount) {
    HalvoSim sim({"--clusters", "1", "--workers", "1"});
    PluginHome home(sim);
    // (A leading argument before the cluster used to be ignored; it is
    // refused now, and nothing is sent.)
    const auto refused = home.Run({"worker-add", "ignored", "cluster-1", "2"});
    EXPECT_EQ(refused.Status, 1);
    EXPECT_TRUE(refused.Out.starts_with("Incorrect Usage: too many arguments for worker-add, which takes at most 2: "
                                        "'ignored' 'cluster-1' '2'\n\nNAME:\n"))
        << refused.Out;
    for (const Lines& args : {Lines{"worker-add", "cluster-1", "3"}, Lines{"worker-add", "cluster-1", "2"}}) {
        auto run = home.Run(args);
        EXPECT_EQ(run.Status, 0) << run.Out;
        EXPECT_EQ(run.Out, "Adding cluster workers...\nOK\n");
    }
    // Has to come before workerIDs, which empties the request log.
    EXPECT_EQ(Summaries(ServiceRequests(sim)), (Lines{R"(POST /v1/clusters/cluster-1/workers {"action":"add","count":3})",
                                                      R"(POST /v1/clusters/cluster-1/workers {"action":"add","count":2})"}));
    // One worker from the start, then 3 and 2 added, makes 6.
    EXPECT_EQ(workerIDs(sim, "cluster-1").size(), 6u);
}

// A count that is not plain decimal digits is refused with the text typed:
// "+2" was once read as 2, "010" as 8 and "-2" (after "--") was sent.
TEST(WorkerCommands, WorkerAddUsageFailures) {
    HalvoSim sim;
    PluginHome home(sim);
    // The first line lacks the count, the second the cluster as well; both get the same usage
    // text.
    for (const Lines& args : {Lines{"worker-add", "cluster-1"}, Lines{"worker-add"}}) {
        auto run = home.Run(args);
        EXPECT_EQ(run.Status, 1);
        EXPECT_EQ(run.Out, e2e::UsageFailure("", WorkerAddHelp));
    }
    // Each value breaks the rule in its own way: a word, hexadecimal, a leading zero, a sign, a
    // fraction. The "--" ends the flags, so "-2" arrives as an argument and is not taken for a
    // flag. The last value has 20 digits and is above 18446744073709551615, the largest 64-bit
    // unsigned number.
    for (const Lines& args : {Lines{"worker-add", "cluster-1", "three"}, Lines{"worker-add", "cluster-1", "0x10"},
                              Lines{"worker-add", "cluster-1", "010"}, Lines{"worker-add", "cluster-1", "+2"},
                              Lines{"worker-add", "cluster-1", "3.0"}, Lines{"worker-add", "cluster-1", "+-3"},
                              Lines{"worker-add", "--", "cluster-1", "-2"},
                              Lines{"worker-add", "cluster-1", "99999999999999999999"}}) {
        SCOPED_TRACE(args.back());
        auto run = home.Run(args);
        EXPECT_EQ(run.Status, 1);
        // The value is quoted as typed, and no progress line comes first: the count is checked
        // before the command reports any work.
        EXPECT_EQ(run.Out, "FAILED\nIncorrect Usage: Invalid value \"" + args.back() +
                               "\" for the number of workers: use a whole number such as 3\n\n" + WorkerAddHelp + "\n");
        EXPECT_EQ(run.Err, "");
    }
    // Covers both loops: none of these lines may reach the service.
    EXPECT_TRUE(ServiceRequests(sim).empty());
}

// Zero is a plain decimal number, so it passes the plug-in's check of the count and the refusal
// comes from the service, after the progress line.
TEST(WorkerCommands, WorkerAddSendsZeroAsTyped) {
    HalvoSim sim({"--clusters", "1"});
    PluginHome home(sim);
    auto run = home.Run({"worker-add", "cluster-1", "0"});
    EXPECT_EQ(run.Status, 1);  // the service refuses it
    EXPECT_TRUE(run.Out.starts_with("Adding cluster workers...\nFAILED\n\n")) << run.Out;
    EXPECT_NE(run.Out.find("\nIncident ID: "), std::string::npos) << run.Out;
    // A count of 0 is the empty value of the field, so it is left out.
    EXPECT_EQ(Summaries(ServiceRequests(sim)), (Lines{R"(POST /v1/clusters/cluster-1/workers {"action":"add"})"}));
}

TEST(WorkerCommands, WorkerGetDetails) {
    struct Case {
        const char* name;
        std::string body;
        std::string details;
    };
    // The two cases cover both ends: with all fields present each is shown, and without them a
    // dash stands in for each value. The Details line is the exception, as it is left out
    // altogether when there is no error message.
    const Case cases[] = {
        {"failed worker",
         R"({"id":"w-broken","state":"Deploy_Failed","status":"Deploy failed","privateVlan":"1502181",
             "publicVlan":"1502182","privateIP":"10.176.12.3","publicIP":"169.46.18.3","errorMessage":"Out of disk"})",
         "ID:\t\tw-broken\n"
         "State:\t\tDeploy_Failed\n"
         "Status:\t\tDeploy failed\n"
         "Private VLAN:\t1502181\n"
         "Public VLAN:\t1502182\n"
         "Private IP:\t10.176.12.3\n"
         "Public IP:\t169.46.18.3\n"
         "Details:\tOut of disk\n"},
        {"new worker", R"({"id":"w-broken","state":"provisioning"})",
         "ID:\t\tw-broken\n"
         "State:\t\tprovisioning\n"
         "Status:\t\t-\n"
         "Private VLAN:\t-\n"
         "Public VLAN:\t-\n"
         "Private IP:\t-\n"
         "Public IP:\t-\n"},
    };
    HalvoSim sim;
    PluginHome home(sim);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both cases answer for the same path, so the first case's fault is removed before the
        // second is set.
        sim.ClearFaults();
        sim.SetFaults(fault("GET", "/v1/workers/w-broken", 200, c.body));
        // (A second argument used to be ignored here; it is refused now.)
        auto run = home.Run({"worker-get", "w-broken"});
        EXPECT_EQ(run.Status, 0);
        EXPECT_EQ(run.Out, "Retrieving worker w-broken...\nOK\n" + c.details);
    }
    // One request for each case: the details come from the worker's own address, without asking
    // for its cluster.
    EXPECT_EQ(Summaries(ServiceRequests(sim)), (Lines{"GET /v1/workers/w-broken", "GET /v1/workers/w-broken"}));

    auto run = home.Run({"worker-get"});
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Out, "FAILED\nWorker ID is required\n\n\n");
    // Still the two requests from the cases above, so a missing ID is refused without asking the
    // service.
    EXPECT_EQ(ServiceRequests(sim).size(), 2u);
}

TEST(WorkerCommands, RebootAsksOnceAndSendsTheActionPerWorker) {
    HalvoSim sim({"--clusters", "1", "--workers", "2"});
    PluginHome home(sim);
    // The simulator chooses the IDs, so the expected texts below are put together from what it
    // reports.
    const auto ids = workerIDs(sim, "cluster-1");
    ASSERT_EQ(ids.size(), 2u);
    const std::string& w1 = ids[0];
    const std::string& w2 = ids[1];
    // Each worker has its own progress line and OK, in the order typed.
    const std::string done = "Updating " + w1 + "...\nOK\nUpdating " + w2 + "...\nOK\n";

    struct Case {
        Lines flagsBefore;  // before the cluster name
        Lines flagsAfter;   // after the worker names
        std::string input;
        std::string question;
        std::string body;
    };
    // Input that is not a terminal is echoed after the question.
    const std::string question = "Update workers? [" + w1 + " " + w2 + "] (Y/N)> ";
    // Both "y" and "YES" count as consent. With -f there is no question, and the output starts
    // with the first "Updating". Flags are accepted before the cluster as well as after the
    // workers, and --hard changes the action from os_reboot to power_cycle.
    const Case cases[] = {
        {{}, {}, "y\n", question + "y\n", R"({"action":"os_reboot"})"},
        {{}, {"--hard"}, "YES\n", question + "YES\n", R"({"action":"power_cycle"})"},
        {{}, {"-f", "--hard"}, "", "", R"({"action":"power_cycle"})"},
        {{"-f"}, {"--hard"}, "", "", R"({"action":"power_cycle"})"},
        {{"--hard"}, {"-f"}, "", "", R"({"action":"power_cycle"})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body + c.input);
        // The cases share one simulator, and each is compared with exactly its own two requests.
        sim.ClearRequests();
        Lines args{"worker-reboot"};
        // The fourth case, for example, becomes: worker-reboot -f cluster-1 w1 w2 --hard.
        args.insert(args.end(), c.flagsBefore.begin(), c.flagsBefore.end());
        args.insert(args.end(), {"cluster-1", w1, w2});
        args.insert(args.end(), c.flagsAfter.begin(), c.flagsAfter.end());
        auto run = home.Run(args, c.input);
        EXPECT_EQ(run.Status, 0);
        EXPECT_EQ(run.Out, c.question + done);
        // The question is asked once for the whole list, but each worker gets a request of its
        // own.
        EXPECT_EQ(Summaries(ServiceRequests(sim)), (Lines{"PUT /v1/clusters/cluster-1/workers/" + w1 + " " + c.body,
                                                          "PUT /v1/clusters/cluster-1/workers/" + w2 + " " + c.body}));
    }
}

TEST(WorkerCommands, ReloadAndRemoveOneWorker) {
    HalvoSim sim({"--clusters", "1", "--workers", "2"});
    PluginHome home(sim);
    // at() throws on an empty list, so a simulator without workers fails the test here and not
    // with undefined behaviour.
    const std::string w1 = workerIDs(sim, "cluster-1").at(0);

    auto run = home.Run({"worker-reload", "cluster-1", w1}, "y\n");
    EXPECT_EQ(run.Status, 0);
    // With a single worker the question says "worker", not "workers".
    EXPECT_EQ(run.Out, "Update worker? [" + w1 + "] (Y/N)> y\nUpdating " + w1 + "...\nOK\n");

    run = home.Run({"worker-rm", "cluster-1", w1, "-f"});
    EXPECT_EQ(run.Status, 0);
    EXPECT_EQ(run.Out, "Updating " + w1 + "...\nOK\n");

    // Reload is a PUT with an action, removal a DELETE without a body. This check stands before
    // workerIDs because that call clears the log.
    EXPECT_EQ(Summaries(ServiceRequests(sim)), (Lines{"PUT /v1/clusters/cluster-1/workers/" + w1 + R"( {"action":"reload"})",
                                                      "DELETE /v1/clusters/cluster-1/workers/" + w1}));
    // Two workers less the removed one; the reload took none away.
    EXPECT_EQ(workerIDs(sim, "cluster-1").size(), 1u);
}

TEST(WorkerCommands, RefusalAndMissingWorkersTouchNothing) {
    HalvoSim sim({"--clusters", "1"});
    PluginHome home(sim);
    // Anything but consent counts as a refusal: a plain no, an empty line and a word that is
    // neither yes nor no.
    for (const std::string answer : {"n\n", "\n", "maybe\n"}) {
        auto run = home.Run({"worker-rm", "cluster-1", "w1", "w2"}, answer);
        EXPECT_EQ(run.Status, 1);
        // The answer is echoed with its newline, so FAILED starts on a line of its own.
        EXPECT_EQ(run.Out, "Update workers? [w1 w2] (Y/N)> " + answer + "FAILED\nOperation cancelled\n\n\n");
    }
    for (const char* command : {"worker-rm", "worker-reboot", "worker-reload"}) {
        SCOPED_TRACE(command);
        // The input would agree to the question if it were asked. The usage error has to come
        // first, so that nobody is asked to confirm an empty list.
        auto run = home.Run({command, "cluster-1"}, "y\n");
        EXPECT_EQ(run.Status, 1);
        // Only the start is compared, because the rest of the help differs from command to
        // command.
        EXPECT_TRUE(run.Out.starts_with("FAILED\nIncorrect Usage.\n\nNAME:\n    " + std::string(command) + " - "))
            << run.Out;
        EXPECT_EQ(run.Out.find("(Y/N)"), std::string::npos);
    }
    EXPECT_TRUE(ServiceRequests(sim).empty());
}

TEST(WorkerCommands, AnErrorStopsTheListAtThatWorker) {
    HalvoSim sim({"--clusters", "1", "--workers", "3"});
    PluginHome home(sim);
    const auto ids = workerIDs(sim, "cluster-1");
    ASSERT_EQ(ids.size(), 3u);
    // Only the second worker's address fails; the first one's request gets the simulator's normal
    // answer.
    sim.SetFaults(fault("PUT", "/v1/clusters/cluster-1/workers/" + ids[1], 500, ServiceError));

    auto run = home.Run({"worker-reboot", "cluster-1", ids[0], ids[1], ids[2], "-f"});
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Out, "Updating " + ids[0] + "...\nOK\nUpdating " + ids[1] +
                           "...\nFAILED\n\nThe specified worker could not be found: w9 (E0302)\nIncident ID: inc-5150\n\n");
    // The third worker is missing from the list: the command stops at the first error. What was
    // already sent for the first worker is not undone, so a failed run may have done part of its
    // work.
    EXPECT_EQ(Summaries(ServiceRequests(sim)),
              (Lines{"PUT /v1/clusters/cluster-1/workers/" + ids[0] + R"( {"action":"os_reboot"})",
                     "PUT /v1/clusters/cluster-1/workers/" + ids[1] + R"( {"action":"os_reboot"})"}));
}

}  // namespace
