// The output formats of the commands that show service records, in process:
// what reaches standard output, what the messages say, what is sent.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "support/command_harness.h"

namespace commands {
namespace {

using testing::HasSubstr;
using testing::StartsWith;
using testsupport::CommandHarness;

// The service's answer for each of the eight commands; the second cluster
// has empty fields and a name that YAML would read as true.
struct Answer {
    // The first argument of the command line, by which stubAnswer finds the row.
    const char* command;
    // The request path the answer is stubbed for. It fixes the arguments the tests must pass:
    // prod, w1 and dal10.
    const char* path;
    // The JSON sent with status 200. Fields that are empty and fields that are left out are both
    // present on purpose of the expectations below: publicIP is "" in the workers list and absent
    // in worker-get. Both show as "-" in the wide format, but YAML prints the first as "" and
    // leaves the second out.
    const char* body;
};
const Answer Answers[] = {
    {"clusters", "/v1/clusters",
     R"([{"id":"id-1","name":"prod","state":"normal","createdDate":"2026-01-02","workerCount":3,)"
     R"("dataCenter":"dal10","masterKubeVersion":"1.29.4","location":"Dallas"},)"
     R"({"id":"id-2","name":"yes","workerCount":0}])"},
    {"cluster-get", "/v1/clusters/prod",
     R"({"id":"id-1","name":"prod","state":"normal","createdDate":"2026-01-02","workerCount":3,)"
     R"("dataCenter":"dal10","masterKubeVersion":"1.29.4","location":"Dallas"})"},
    {"workers", "/v1/clusters/prod/workers",
     R"([{"id":"w1","state":"normal","status":"Ready","privateVlan":"2201","publicVlan":"1201",)"
     R"("privateIP":"10.0.0.1","publicIP":"","machineType":"u2c","kubeVersion":"1.29.4"}])"},
    {"worker-get", "/v1/workers/w1",
     R"({"id":"w1","state":"normal","status":"Ready","privateVlan":"2201","publicVlan":"1201",)"
     R"("privateIP":"10.0.0.1","machineType":"u2c","kubeVersion":"1.29.4"})"},
    {"datacenters", "/v1/datacenters", R"(["dal10","ams03"])"},
    {"machine-types", "/v1/datacenters/dal10/machine-types",
     R"([{"name":"u2c","cores":"2","memory":"4GB","networkSpeed":"1000Mbps","os":"UBUNTU",)"
     R"("storage":"100GB","serverType":"virtual"}])"},
    {"vlans", "/v1/datacenters/dal10/vlans",
     R"([{"id":"1201","type":"public","properties":{"name":"pub","vlan_number":"7",)"
     R"("primary_router":"fcr01","note":"edge"}}])"},
    {"subnets", "/v1/subnets",
     R"([{"id":"s1","type":"private","vlan_id":"2201","ip_addresses":["10.0.0.2"],)"
     R"("properties":{"cidr":"29","display_label":"10.0.0.0/29","gateway":"10.0.0.1"}}])"},
};

// Stubs the command's answer for that many requests.
void stubAnswer(CommandHarness& h, std::string_view command, int times = 1) {
    // The first row with the command's name is used, and the function returns there.
    for (const Answer& answer : Answers) {
        if (answer.command != command) continue;
        // A test that runs a command several times on one harness asks for as many stubs as it has
        // runs.
        for (int i = 0; i < times; ++i) h.http.Stub("GET", answer.path, {200, answer.body});
        return;
    }
    // Reached when no row matched. ADD_FAILURE marks the test as failed without stopping it, so a
    // mistyped command name is reported by name.
    ADD_FAILURE() << "no answer for " << command;
}

// One command line and the exact texts it must produce. Both texts are compared whole, so even a
// missing trailing space in a table row fails the case.
struct Case {
    std::vector<std::string> args;
    std::string out;       // standard output
    std::string messages;  // what the command says (standard error unless table)
};

// Runs each case on its own harness, so stubs and recorded requests of one case cannot affect the
// next. The first argument selects the stubbed answer, which means args must not be empty and must
// begin with the command name.
void expectEach(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        std::string line;
        for (const std::string& a : c.args) line += a + " ";
        // All cases fail on the same source lines; the trace adds the command line that tells them
        // apart.
        SCOPED_TRACE(line);
        CommandHarness h;
        stubAnswer(h, c.args.front());
        const auto run = h.Run(c.args);
        EXPECT_EQ(run.status, 0) << run.messages;
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(run.messages, c.messages);
        // Whatever the format, the records come from a single request. The extra columns of wide,
        // for example, must be filled from the same answer.
        EXPECT_EQ(h.http.Requests().size(), 1u);
    }
}

// Pins which field counts as the name. Clusters and machine types print their name field, while
// workers, VLANs and subnets print their id: the VLAN named "pub" appears as 1201. Data centers
// are plain strings and print as they are. The cases also mix the spellings "-o name", "-o=name"
// and "--output name".
TEST(OutputFormats, NamePrintsOneNamePerLineAlone) {
    expectEach({
        {{"clusters", "-o", "name"}, "prod\nyes\n", "Listing clusters...\nOK\n"},
        {{"cluster-get", "prod", "--output", "name"}, "prod\n", "Retrieving cluster prod...\nOK\n"},
        {{"workers", "prod", "-o=name"}, "w1\n", "Listing cluster workers...\nOK\n"},
        {{"worker-get", "w1", "-o", "name"}, "w1\n", "Retrieving worker w1...\nOK\n"},
        {{"datacenters", "-o", "name"}, "dal10\nams03\n", "Getting data center list...\nOK\n"},
        {{"machine-types", "dal10", "-o", "name"}, "u2c\n", "Getting machine types list...\nOK\n"},
        {{"vlans", "dal10", "-o", "name"}, "1201\n", "Getting VLAN list...\nOK\n"},
        {{"subnets", "-o", "name"}, "s1\n", "Getting subnet list...\nOK\n"},
    });
}

// Each column but the last is padded to its widest cell, header included, and three spaces follow
// every cell. Under "Workers", seven characters wide, the cell "3" is thus followed by six spaces
// of padding and three of gap. An absent state or location shows as "-", but a count of 0 stays
// "0". The heading "Machine Types" is a message and must stay off standard output.
TEST(OutputFormats, WideAddsColumnsAndDetailsAlone) {
    expectEach({
        {{"clusters", "-o", "wide"},
         "Name   ID     State    Created      Workers   Data Center   Version   Location   \n"
         "prod   id-1   normal   2026-01-02   3         dal10         1.29.4    Dallas   \n"
         "yes    id-2   -        -            0         -             -         -   \n",
         "Listing clusters...\nOK\n"},
        {{"cluster-get", "prod", "-o", "wide"},
         "Name:\t\tprod\nID:\t\tid-1\nCreated:\t2026-01-02\nState:\t\tnormal\nMaster URL:\t-\nDashboard URL:\t-\n"
         "Ingress host:\t-\nIngress secret:\t-\nWorkers:\t3\nData Center:\tdal10\nVersion:\t1.29.4\nLocation:\tDallas\n",
         "Retrieving cluster prod...\nOK\n"},
        {{"workers", "prod", "-o", "wide"},
         "ID   Public IP   Private IP   Machine Type   State    Status   Public VLAN   Private VLAN   Version   \n"
         "w1   -           10.0.0.1     u2c            normal   Ready    1201          2201           1.29.4   \n",
         "Listing cluster workers...\nOK\n"},
        {{"worker-get", "w1", "-o", "wide"},
         "ID:\t\tw1\nState:\t\tnormal\nStatus:\t\tReady\nPrivate VLAN:\t2201\nPublic VLAN:\t1201\n"
         "Private IP:\t10.0.0.1\nPublic IP:\t-\nMachine Type:\tu2c\nVersion:\t1.29.4\n",
         "Retrieving worker w1...\nOK\n"},
        {{"datacenters", "-o", "wide"}, "Data Center   \ndal10   \nams03   \n", "Getting data center list...\nOK\n"},
        {{"machine-types", "dal10", "-o", "wide"},
         "Name   Cores   Memory   Network Speed   OS       Storage   Server Type   \n"
         "u2c    2       4GB      1000Mbps        UBUNTU   100GB     virtual   \n",
         "Getting machine types list...\nOK\nMachine Types\n"},
        {{"vlans", "dal10", "-o", "wide"},
         "ID     Name   Number   Type     Router   Note   \n1201   pub    7        public   fcr01    edge   \n",
         "Getting VLAN list...\nOK\n"},
        {{"subnets", "-o", "wide"},
         "ID   Network       Gateway    VLAN ID   Type      CIDR   Note   \n"
         "s1   10.0.0.0/29   10.0.0.1   2201      private   29        \n",
         "Getting subnet list...\nOK\n"},
    });
}

// Compares the two spellings with each other instead of with a fixed text, so the test does not
// depend on how the document is laid out.
TEST(OutputFormats, JSONIsTheSameAsTheJSONSwitch) {
    const std::vector<std::vector<std::string>> commandLines = {
        {"clusters"},    {"cluster-get", "prod"},      {"workers", "prod"}, {"worker-get", "w1"},
        {"datacenters"}, {"machine-types", "dal10"}, {"vlans", "dal10"},  {"subnets"},
    };
    for (const auto& commandLine : commandLines) {
        SCOPED_TRACE(commandLine.front());
        CommandHarness h;
        // Both runs below share this harness, hence two answers.
        stubAnswer(h, commandLine.front(), 2);
        auto withSwitch = commandLine;
        withSwitch.push_back("--json");
        auto withFormat = commandLine;
        withFormat.insert(withFormat.end(), {"-o", "json"});
        const auto switched = h.Run(withSwitch);
        const auto formatted = h.Run(withFormat);
        EXPECT_EQ(formatted.status, 0);
        EXPECT_EQ(formatted.out, switched.out);
        // Without this check two runs that both printed nothing would count as equal.
        EXPECT_NE(formatted.out, "");
        // The document formats print no progress line and no OK, unlike wide and name.
        EXPECT_EQ(formatted.messages, "");
    }
}

TEST(OutputFormats, YAMLIsTheServicesDocumentInItsOrder) {
    expectEach({
        {{"clusters", "-o", "yaml"},
         "- id: id-1\n  name: prod\n  state: normal\n  createdDate: \"2026-01-02\"\n  workerCount: 3\n"
         "  dataCenter: dal10\n  masterKubeVersion: \"1.29.4\"\n  location: Dallas\n"
         "- id: id-2\n  name: \"yes\"\n  workerCount: 0\n",
         ""},
        {{"cluster-get", "prod", "--output=yaml"},
         "id: id-1\nname: prod\nstate: normal\ncreatedDate: \"2026-01-02\"\nworkerCount: 3\ndataCenter: dal10\n"
         "masterKubeVersion: \"1.29.4\"\nlocation: Dallas\n",
         ""},
        {{"workers", "prod", "-o", "yaml"},
         "- id: w1\n  state: normal\n  status: Ready\n  privateVlan: \"2201\"\n  publicVlan: \"1201\"\n"
         "  privateIP: \"10.0.0.1\"\n  publicIP: \"\"\n  machineType: u2c\n  kubeVersion: \"1.29.4\"\n",
         ""},
        {{"worker-get", "w1", "-o", "yaml"},
         "id: w1\nstate: normal\nstatus: Ready\nprivateVlan: \"2201\"\npublicVlan: \"1201\"\nprivateIP: \"10.0.0.1\"\n"
         "machineType: u2c\nkubeVersion: \"1.29.4\"\n",
         ""},
        {{"datacenters", "-o", "yaml"}, "- dal10\n- ams03\n", ""},
        {{"machine-types", "dal10", "-o", "yaml"},
         "- name: u2c\n  cores: \"2\"\n  memory: \"4GB\"\n  networkSpeed: \"1000Mbps\"\n  os: UBUNTU\n"
         "  storage: \"100GB\"\n"
         "  serverType: virtual\n",
         ""},
        {{"vlans", "dal10", "-o", "yaml"},
         "- id: \"1201\"\n  type: public\n  properties:\n    name: pub\n    vlan_number: \"7\"\n"
         "    primary_router: fcr01\n    note: edge\n",
         ""},
        {{"subnets", "-o", "yaml"},
         "- id: s1\n  type: private\n  vlan_id: \"2201\"\n  ip_addresses:\n  - \"10.0.0.2\"\n  properties:\n"
         "    cidr: \"29\"\n    display_label: \"10.0.0.0/29\"\n    gateway: \"10.0.0.1\"\n",
         ""},
    });
}

// With the header line gone, widths come from the rows alone: the worker count "3" is followed by
// just the three-space gap, not by the padding a "Workers" header would need. The switch does not
// change where rows go, so table rows stay among the messages and wide rows stay on standard
// output.
TEST(OutputFormats, NoHeadersLeavesTheRowsAsWideAsTheirCells) {
    expectEach({
        {{"clusters", "--no-headers"}, "",
         "Listing clusters...\nOK\n"
         "prod   id-1   normal   2026-01-02   3   \n"
         "yes    id-2   -        -            0   \n"},
        {{"clusters", "-o", "wide", "--no-headers"},
         "prod   id-1   normal   2026-01-02   3   dal10   1.29.4   Dallas   \n"
         "yes    id-2   -        -            0   -       -        -   \n",
         "Listing clusters...\nOK\n"},
        {{"workers", "prod", "--no-headers", "-o", "table"}, "",
         "Listing cluster workers...\nOK\nw1   -   10.0.0.1   u2c   normal   Ready   \n"},
        {{"datacenters", "--no-headers"}, "", "Getting data center list...\nOK\ndal10   \nams03   \n"},
        // The formats without a header line take the switch and ignore it.
        {{"datacenters", "--no-headers", "-o", "name"}, "dal10\nams03\n", "Getting data center list...\nOK\n"},
    });
}

// Naming the default format must change nothing, so the named run is compared with a plain one.
// Table rows are written through the UI and count as messages here, which is why the separate
// output is empty.
TEST(OutputFormats, TableAsNamedIsTodaysOutput) {
    for (const char* command : {"clusters", "datacenters", "subnets"}) {
        SCOPED_TRACE(command);
        CommandHarness h;
        // One answer for the plain run and one for the named run.
        stubAnswer(h, command, 2);
        const auto plain = h.Run({command});
        const auto named = h.Run({command, "-o", "table"});
        EXPECT_EQ(named.status, 0);
        EXPECT_EQ(named.messages, plain.messages);
        EXPECT_EQ(named.out, "");
    }
}

// A format that is none of the five, or two that disagree, is a usage error
// before anything is sent.
TEST(OutputFormats, UsageErrorsNameTheFormatsAndSendNothing) {
    struct UsageCase {
        std::vector<std::string> args;
        // The text expected between "Incorrect Usage: " and the help that follows it.
        std::string why;
    };
    // The cases cover an unknown name, a known name in the wrong case, an empty value, two formats
    // that disagree, and --json beside another format. "-o=" is given though empty, so it must not
    // fall back to table.
    const UsageCase cases[] = {
        {{"clusters", "-o", "xml"}, "Unknown output format \"xml\": use table, wide, json, yaml or name"},
        {{"workers", "prod", "--output", "YAML"}, "Unknown output format \"YAML\": use table, wide, json, yaml or name"},
        {{"datacenters", "-o="}, "Unknown output format \"\": use table, wide, json, yaml or name"},
        {{"cluster-get", "prod", "-o", "yaml", "--output", "json"},
         "-o yaml and --output json name two formats: use one of table, wide, json, yaml or name"},
        {{"subnets", "--json", "-o", "wide"},
         "--json and the output format wide contradict each other: use one of them"},
    };
    for (const UsageCase& c : cases) {
        SCOPED_TRACE(c.args.front() + " " + c.args.back());
        CommandHarness h;
        const auto run = h.Run(c.args);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        // The comparison stops at the "NAME:" heading, so the help text below it can change
        // without breaking this test.
        EXPECT_THAT(run.messages, StartsWith("FAILED\nIncorrect Usage: " + c.why + "\n\nNAME:\n"));
        // No answer is stubbed in this loop, because the refusal has to come before the first
        // request.
        EXPECT_TRUE(h.http.Requests().empty());
    }
    // The counterpart to the conflict above: both flags with the same value are accepted and the
    // command runs.
    CommandHarness h;
    stubAnswer(h, "datacenters");
    const auto agreeing = h.Run({"datacenters", "-o", "name", "--output", "name"});
    EXPECT_EQ(agreeing.out, "dal10\nams03\n");
}

// Covers the four formats that keep standard output for the records. A script that reads it must
// find nothing there when the service fails, while the error and its incident ID still reach the
// messages. Table is left out of the list because its rows travel with the messages anyway.
TEST(OutputFormats, AServiceFailurePrintsNothingOnStandardOutput) {
    for (const char* format : {"wide", "json", "yaml", "name"}) {
        for (const char* command : {"clusters", "subnets"}) {
            SCOPED_TRACE(std::string(command) + " -o " + format);
            CommandHarness h;
            // Appending the command name gives the right path for these two commands; one that
            // takes an argument, such as workers, would need its row's path.
            h.http.Stub("GET", std::string("/v1/") + command,
                        {500, R"({"description":"Broken","code":"E5000","incidentID":"inc-1"})"});
            const auto run = h.Run({command, "-o", format});
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(run.out, "");
            // The text is searched for, not expected at the start, because some formats print a
            // progress line before the request fails.
            EXPECT_THAT(run.messages, HasSubstr("FAILED\n\nBroken (E5000)\nIncident ID: inc-1\n"));
        }
    }
}

// The cluster name holds an escape character, a bell and a line feed, which could otherwise drive
// the terminal or split a name over two lines. Each format has its own way to make them visible,
// so all three are pinned.
TEST(OutputFormats, ControlCharactersInServiceTextAreEscaped) {
    CommandHarness h;
    for (int i = 0; i < 3; ++i) {
        h.http.Stub("GET", "/v1/clusters", {200, R"([{"id":"id-1","name":"bad\u001b]0;owned\u0007\nname","workerCount":1}])"});
    }
    const auto names = h.Run({"clusters", "-o", "name"});
    // The line feed is escaped as well, so the whole name remains one line.
    EXPECT_EQ(names.out, "bad\\u001b]0;owned\\u0007\\u000aname\n");
    const auto wide = h.Run({"clusters", "-o", "wide", "--no-headers"});
    // As in the table, a line feed starts another line of the row.
    EXPECT_EQ(wide.out,
              "bad\\u001b]0;owned\\u0007   id-1   -   -   1   -   -   -   \n"
              "name                                                    \n");
    const auto yaml = h.Run({"clusters", "-o", "yaml"});
    EXPECT_EQ(yaml.out, "- id: id-1\n  name: \"bad\\e]0;owned\\a\\nname\"\n  workerCount: 1\n");
}

}  // namespace
}  // namespace commands
