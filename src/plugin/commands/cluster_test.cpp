// The cluster commands in process: bytes said and requests sent.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/command_harness.h"

namespace commands {
namespace {

using testing::HasSubstr;
using testsupport::CommandHarness;

// One cluster record for both commands: the list test wraps it in brackets, the show test uses it
// bare. The two raw literals join into a single JSON object.
constexpr const char* Cluster = R"({"id":"id-1","name":"prod","state":"normal","createdDate":"2026-01-02",)"
                                R"("workerCount":3,"serverURL":"https://m.test:30000","ingressHostname":"i.test"})";

TEST(ClusterCommands, ListAndShow) {
    CommandHarness h;
    h.http.Stub("GET", "/v1/clusters", {200, std::string("[") + Cluster + "]"});
    h.http.Stub("GET", "/v1/clusters/prod", {200, Cluster});

    const auto listed = h.Run({"clusters"});
    EXPECT_EQ(listed.status, 0);
    // A cell is padded to the widest of its column plus three spaces, so ID takes seven characters
    // like id-1. The last column is not filled: 3 is followed by three spaces only, though its
    // header is Workers.
    EXPECT_EQ(listed.messages,
              "Listing clusters...\nOK\n"
              "Name   ID     State    Created      Workers   \n"
              "prod   id-1   normal   2026-01-02   3   \n");

    const auto shown = h.Run({"cluster-get", "prod"});
    EXPECT_EQ(shown.status, 0);
    // The dashboard address is the record's serverURL with /ui added. The record has no ingress
    // secret, and a missing value shows as a dash.
    EXPECT_EQ(shown.messages,
              "Retrieving cluster prod...\nOK\n"
              "Name:\t\tprod\nID:\t\tid-1\nCreated:\t2026-01-02\nState:\t\tnormal\n"
              "Master URL:\thttps://m.test:30000\nDashboard URL:\thttps://m.test:30000/ui\n"
              "Ingress host:\ti.test\nIngress secret:\t-\nWorkers:\t3\n");
    // The harness keeps the requests of both runs, so index 1 is the one from cluster-get. The
    // size is asserted because a shorter list would make the reads below run past its end.
    ASSERT_EQ(h.http.Requests().size(), 2u);
    EXPECT_EQ(h.http.Requests()[1].URL, "https://pelorin.test/v1/clusters/prod");
    EXPECT_EQ(h.http.Requests()[1].Header.Get("X-Auth-Resource-Account"), "account-1");
}

TEST(ClusterCommands, JSONPrintsTheServiceAnswerAlone) {
    CommandHarness h;
    // This answer has a field the table does not know and lacks most that it does. Both show in
    // the output: extra is kept and no empty name or state is added, so the document is the
    // service's own, only indented.
    h.http.Stub("GET", "/v1/clusters/prod", {200, R"({"id":"id-1","extra":[1,2]})"});
    const auto shown = h.Run({"cluster-get", "prod", "--json"});
    EXPECT_EQ(shown.status, 0);
    EXPECT_EQ(shown.out, "{\n  \"id\": \"id-1\",\n  \"extra\": [\n    1,\n    2\n  ]\n}\n");
    // Not even the progress line is written, unlike the run without --json.
    EXPECT_EQ(shown.messages, "");
}

TEST(ClusterCommands, AServiceErrorShowsItsIncidentID) {
    CommandHarness h;
    // Two answers are stubbed for the same request and are used in order: the first run gets
    // inc-9, the second inc-10. The differing IDs prove that each run shows the error of its own
    // request.
    h.http.Stub("GET", "/v1/clusters/gone",
                {404, R"({"incidentID":"inc-9","code":"E0004","description":"The cluster could not be found.","type":"General"})"});
    h.http.Stub("GET", "/v1/clusters/gone", {404, R"({"incidentID":"inc-10","code":"E0004","description":"Gone"})"});

    // A 404 for the cluster the command names also points to the list of
    // clusters, after the service's error.
    const auto shown = h.Run({"cluster-get", "gone"});
    EXPECT_EQ(shown.status, 1);
    EXPECT_EQ(shown.messages,
              "Retrieving cluster gone...\nFAILED\n\nThe cluster could not be found. (E0004)\nIncident ID: inc-9\n"
              "To see the names and IDs of your clusters, run nb pel clusters.\n\n");

    // With --json a failure leaves standard output empty, so a program reading it never gets an
    // error text in place of a document. The progress line is dropped, but the error and the
    // pointer to the list remain.
    const auto json = h.Run({"cluster-get", "gone", "--json"});
    EXPECT_EQ(json.status, 1);
    EXPECT_EQ(json.out, "");
    EXPECT_EQ(json.messages,
              "FAILED\n\nGone (E0004)\nIncident ID: inc-10\n"
              "To see the names and IDs of your clusters, run nb pel clusters.\n\n");
}

TEST(ClusterCommands, CreateSendsThePlacementOnlyForPaidMachineTypes) {
    struct Case {
        std::vector<std::string> args;
        std::string body;
    };
    // The first row gives only a name and so pins the defaults: free, one worker, hourly, public.
    // Placement fields that are not given are sent as empty strings, not left out. Bodies are
    // compared as text, so the order of the fields counts too.
    const Case cases[] = {
        {{"cluster-create", "--name", "c1"},
         R"({"name":"c1","machineType":"free","dataCenter":"","privateVlan":"","publicVlan":"","workerNum":1,"billing":"hourly","isolation":"public"})"},
        {{"cluster-create", "--name", "c1", "--machine-type", "u2c.2x4", "--datacenter", "dal10", "--workers", "3",
          "--public-vlan", "pub", "--isolation", "private"},
         R"({"name":"c1","machineType":"u2c.2x4","dataCenter":"dal10","privateVlan":"","publicVlan":"pub","workerNum":3,"billing":"hourly","isolation":"private"})"},
    };
    for (const Case& c : cases) {
        // A new harness for each row keeps the request count at one and index 0 on this row's
        // request.
        CommandHarness h;
        h.http.Stub("POST", "/v1/clusters", {201, R"({"id":"new"})"});
        const auto created = h.Run(c.args);
        EXPECT_EQ(created.status, 0) << created.messages;
        // Without --wait the last line says how to wait for the new cluster.
        EXPECT_EQ(created.messages, "Creating cluster...\nOK\n"
                                    "The cluster is being created. To wait until it is ready, run nb pel cluster-wait c1.\n");
        ASSERT_EQ(h.http.Requests().size(), 1u);
        EXPECT_EQ(h.http.Requests()[0].Body, c.body);
    }

    // A paid machine type needs a data center. The check comes after the progress line but before
    // any request, so no answer is stubbed here.
    CommandHarness h;
    const auto missing = h.Run({"cluster-create", "--machine-type", "u2c.2x4", "--name", "c1"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.messages, "Creating cluster...\nFAILED\nParameter --datacenter is required\n\n\n");
    EXPECT_TRUE(h.http.Requests().empty());
}

// Typed lines that are refused before anything is sent, and the free
// cluster whose placement flags are not sent, which says so first.
TEST(ClusterCommands, CreateRefusesCountsThatAreNotPlainNumbersAndNotesIgnoredPlacement) {
    // Only the start of the messages is compared, while err must match the whole of standard
    // error: the placement note, or nothing at all.
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string messagesStart;
        std::string err;
        std::string body;  // empty: nothing sent
    };
    const std::string note =
        " ignored for a free cluster, which the service places itself. For a paid cluster, give --machine-type "
        "(nb pel machine-types DATACENTER lists them).\n";
    // Ends inside an open quotation mark; each row adds the refused value and closes it.
    const std::string refused = "FAILED\nIncorrect Usage: Invalid value \"";
    // A leading zero is refused even when all characters are digits: 010 fails, while 10 is sent
    // as workerNum 10. The note names just the placement flags that were given, in the order
    // datacenter, public VLAN, private VLAN, and their values do not reach the body.
    const Case cases[] = {
        {{"cluster-create", "--name", "dev", "--workers", "three"}, 1,
         refused + "three\" for --workers: use a whole number such as 3\n\n", "", ""},
        {{"cluster-create", "--name", "dev", "--workers", "010"}, 1,
         refused + "010\" for --workers: use a whole number such as 3\n\n", "", ""},
        {{"cluster-create", "--name", "dev", "--workers", "0x3"}, 1,
         refused + "0x3\" for --workers: use a whole number such as 3\n\n", "", ""},
        {{"cluster-create", "--name", "dev", "--workers=-1"}, 1,
         refused + "-1\" for --workers: use a whole number such as 3\n\n", "", ""},
        {{"cluster-create", "--name", "dev", "--workers", "10"}, 0, "Creating cluster...\nOK\n", "",
         R"({"name":"dev","machineType":"free","dataCenter":"","privateVlan":"","publicVlan":"","workerNum":10,"billing":"hourly","isolation":"public"})"},
        {{"cluster-create", "--name", "dev", "--datacenter", "fra02"}, 0, "Creating cluster...\nOK\n",
         "Note: --datacenter" + note,
         R"({"name":"dev","machineType":"free","dataCenter":"","privateVlan":"","publicVlan":"","workerNum":1,"billing":"hourly","isolation":"public"})"},
        {{"cluster-create", "--name", "dev", "--datacenter", "fra02", "--public-vlan", "p", "--private-vlan", "q"}, 0,
         "Creating cluster...\nOK\n", "Note: --datacenter, --public-vlan, --private-vlan" + note,
         R"({"name":"dev","machineType":"free","dataCenter":"","privateVlan":"","publicVlan":"","workerNum":1,"billing":"hourly","isolation":"public"})"},
    };
    for (const Case& c : cases) {
        // Every row needs at least four arguments, because this reads the fourth.
        SCOPED_TRACE(c.args[3]);
        CommandHarness h;
        if (!c.body.empty()) h.http.Stub("POST", "/v1/clusters", {201, R"({"id":"new"})"});
        const auto run = h.Run(c.args);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.messages.substr(0, c.messagesStart.size()), c.messagesStart) << run.messages;
        EXPECT_EQ(run.err, c.err);
        if (c.body.empty()) {
            EXPECT_TRUE(h.http.Requests().empty());
        } else {
            ASSERT_EQ(h.http.Requests().size(), 1u);
            EXPECT_EQ(h.http.Requests()[0].Body, c.body);
        }
    }
}

TEST(ClusterCommands, RemoveAsksFirst) {
    CommandHarness h;
    // The second argument is what the user types at the prompt. A no ends with status 1 and sends
    // nothing, not even a lookup of the cluster.
    const auto refused = h.Run({"cluster-rm", "prod"}, "n\n");
    EXPECT_EQ(refused.status, 1);
    EXPECT_THAT(refused.messages, HasSubstr("Remove the cluster? [prod] (Y/N)> "));
    EXPECT_THAT(refused.messages, HasSubstr("FAILED\nOperation cancelled\n"));
    EXPECT_TRUE(h.http.Requests().empty());

    // With -f there is no question, so no typed input is given. The removal is stubbed under the
    // typed name prod, not under the id-prod that the lookup returns.
    h.http.Stub("GET", "/v1/clusters/prod", {200, R"({"name":"prod","id":"id-prod"})"});
    h.http.Stub("DELETE", "/v1/clusters/prod", {204, ""});
    const auto removed = h.Run({"cluster-rm", "prod", "-f"});
    EXPECT_EQ(removed.status, 0);
    EXPECT_EQ(removed.messages, "Removing cluster prod...\nOK\n");
}

// An expired login is renewed before the request: one wait of a second for
// the new token to become valid, and no real sleep.
TEST(ClusterCommands, AnExpiredLoginIsRenewedFirst) {
    CommandHarness h;
    // The stored login includes the token type, so the prefix is added here and again in the
    // expected header below.
    h.context.host->SetIAMToken("Bearer " + h.ExpiredToken("old"));
    const std::string renewed = h.ValidToken("new");
    h.StubIAMRenewal(renewed, h.ValidToken("uaa-new"));
    h.http.Stub("GET", "/v1/clusters", {200, "[]"});

    const auto listed = h.Run({"clusters"});
    EXPECT_EQ(listed.status, 0) << listed.messages;
    // The renewal is the first request and the list the second, which must already carry the new
    // token.
    ASSERT_EQ(h.http.Requests().size(), 2u);
    EXPECT_EQ(h.http.Requests()[1].Header.Get("Authorization"), "Bearer " + renewed);
    // The harness records waits instead of sleeping. Comparing the whole list also fails on a
    // second wait, not only on a wrong length.
    EXPECT_EQ(h.sleeps, std::vector<std::chrono::milliseconds>{std::chrono::seconds(1)});
}

TEST(ClusterCommands, SubnetAddTakesExactlyTwoArguments) {
    CommandHarness h;
    // The parser refuses only too many arguments, so one too few reaches the command, which
    // answers with its own help.
    const auto wrong = h.Run({"cluster-subnet-add", "c1"});
    EXPECT_EQ(wrong.status, 1);
    EXPECT_THAT(wrong.messages, HasSubstr("FAILED\nIncorrect Usage.\n\nNAME:\n    cluster-subnet-add"));

    // An empty body is enough for success, since the path alone names the cluster and the subnet.
    h.http.Stub("PUT", "/v1/clusters/c1/subnets/s1", {200, ""});
    EXPECT_EQ(h.Run({"cluster-subnet-add", "c1", "s1"}).messages, "Adding subnet to cluster...\nOK\n");
}

}  // namespace
}  // namespace commands
