// The infrastructure and service-binding commands against halvo-sim's
// sample account: data centers, machine types, VLANs, subnets and bindings.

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

// Builds one canned answer for SetFaults, which takes a single object or several in a JSON array.
// The body is inserted as raw JSON, so "[]" becomes an empty list and not a string. The status may
// also be a success: 200 with "[]" makes the sim answer normally with an empty list. Method and
// path are not escaped.
std::string fault(const std::string& method, const std::string& path, int status, const std::string& body) {
    return R"({"method":")" + method + R"(","path":")" + path + R"(","status":)" + std::to_string(status) +
           R"(,"body":)" + body + "}";
}

// The output is compared whole, and request is the single "METHOD PATH" line that the command may
// cause at the service.
struct Listing {
    const char* name;
    Lines args;
    std::string out;
    std::string request;
};

// Each with the arguments it takes: a further one used to be ignored and is
// refused now.
TEST(ResourceCommands, ListingsOfTheSampleAccount) {
    // The tables are compared byte for byte, trailing spaces included. A column is as wide as its
    // longest cell plus three spaces: "mb1c.4x32" has 9 characters, so "free" is followed by 8
    // spaces. The last column is not padded to a common width but still ends in three spaces. The
    // VLAN without a name keeps its column, which stays blank.
    const Listing cases[] = {
        {"datacenters", {"datacenters"},
         "Getting data center list...\n"
         "OK\n"
         "Data Center   \n"
         "dal10   \n"
         "fra02   \n"
         "tok02   \n",
         "GET /v1/datacenters"},
        {"machine-types", {"machine-types", "fra02"},
         "Getting machine types list...\n"
         "OK\n"
         "Machine Types\n"
         "Name        Cores   Memory   Network Speed   OS             Storage   Server Type   \n"
         "free        2       4GB      100Mbps         UBUNTU_16_64   25GB      virtual   \n"
         "u1c.2x4     2       4GB      1000Mbps        UBUNTU_16_64   100GB     virtual   \n"
         "b1c.4x16    4       16GB     1000Mbps        UBUNTU_16_64   100GB     virtual   \n"
         "b1c.16x64   16      64GB     1000Mbps        UBUNTU_16_64   100GB     virtual   \n"
         "mb1c.4x32   4       32GB     10000Mbps       UBUNTU_16_64   1000GB    physical   \n",
         "GET /v1/datacenters/fra02/machine-types"},
        {"vlans", {"vlans", "dal10"},
         "Getting VLAN list...\n"
         "OK\n"
         "ID        Name            Number   Type      Router   \n"
         "1502181   dal10-private   1164     private   bcr01a.dal10   \n"
         "1502182   dal10-public    1165     public    fcr01a.dal10   \n"
         "1502183                   1166     private   bcr02a.dal10   \n",
         "GET /v1/datacenters/dal10/vlans"},
        {"subnets", {"subnets"},
         "Getting subnet list...\n"
         "OK\n"
         "ID        Network           Gateway        VLAN ID   Type   \n"
         "1541235   169.46.18.0/29    169.46.18.1    1502182   public   \n"
         "1541236   10.176.12.0/29    10.176.12.1    1502181   private   \n"
         "2280440   159.122.40.0/29   159.122.40.1   2230012   public   \n",
         "GET /v1/subnets"},
    };
    HalvoSim sim;
    PluginHome home(sim);
    for (const Listing& c : cases) {
        SCOPED_TRACE(c.name);
        // The sim is shared by the cases, so the requests of the previous one are dropped first.
        sim.ClearRequests();
        auto run = home.Run(c.args);
        EXPECT_EQ(run.Status, 0) << run.Err;
        EXPECT_EQ(run.Out, c.out);
        // ServiceRequests leaves out the update check and the token endpoints. Equality with a
        // one-element list also fails on a second service call.
        EXPECT_EQ(Summaries(ServiceRequests(sim)), Lines{c.request});
    }
}

// An empty list may arrive as [] or as null, and both have to print as a table without rows. With
// no cells to measure, the header sets the widths: "Name" is followed by just three spaces.
TEST(ResourceCommands, EmptyListsPrintTheHeaderOnly) {
    HalvoSim sim;
    PluginHome home(sim);
    // Both answers are set in one call. Their paths differ, so each of the two commands meets its
    // own.
    sim.SetFaults("[" + fault("GET", "/v1/datacenters", 200, "[]") + "," +
                  fault("GET", "/v1/datacenters/dal10/machine-types", 200, "null") + "]");
    auto run = home.Run({"datacenters"});
    EXPECT_EQ(run.Out, "Getting data center list...\nOK\nData Center   \n");
    run = home.Run({"machine-types", "dal10"});
    EXPECT_EQ(run.Out,
              "Getting machine types list...\nOK\nMachine Types\n"
              "Name   Cores   Memory   Network Speed   OS   Storage   Server Type   \n");
}

TEST(ResourceCommands, MissingDataCenterIsAUsageFailureAfterTheProgressLine) {
    HalvoSim sim;
    PluginHome home(sim);
    auto run = home.Run({"machine-types"});
    EXPECT_EQ(run.Status, 1);
    // The help is compared in full, including its separator lines of four spaces, which look empty
    // but are not. UsageFailure puts the progress line and the failure lines before it and an
    // empty line after it.
    EXPECT_EQ(run.Out, e2e::UsageFailure("Getting machine types list...\n",
                                         "NAME:\n"
                                         "    machine-types - List data center machine types\n"
                                         "\n"
                                         "    USAGE:\n"
                                         "       nb pel machine-types <datacenter>\n"
                                         "    \n"
                                         "    PARAMETERS:\n"
                                         "       --json          Print the result as JSON\n"
                                         "       --output value  Output format: table (the default), wide, json, yaml "
                                         "or name\n"
                                         "       -o value        Output format: table (the default), wide, json, yaml "
                                         "or name\n"
                                         "       --no-headers    With the table or wide format, print the rows without "
                                         "the header line\n"
                                         "    \n"));
    run = home.Run({"vlans"});
    EXPECT_EQ(run.Status, 1);
    EXPECT_TRUE(run.Out.starts_with("Getting VLAN list...\nFAILED\nIncorrect Usage.\n\nNAME:\n    vlans - ")) << run.Out;
    // The requests are not cleared between the two runs, so this shows that neither command
    // reached the service before its argument was found missing.
    EXPECT_TRUE(ServiceRequests(sim).empty());
}

TEST(ResourceCommands, ServiceErrorEndsBeforeOK) {
    HalvoSim sim;
    PluginHome home(sim);
    // The answer's description, code and incident ID each have a place in the output: "Tavrix is
    // unavailable (E0900)", then the incident line.
    sim.SetFaults(fault("GET", "/v1/subnets", 503,
                        R"({"incidentID":"inc-77","code":"E0900","description":"Tavrix is unavailable","type":"Infra"})"));
    auto run = home.Run({"subnets"});
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Out, "Getting subnet list...\nFAILED\n\nTavrix is unavailable (E0900)\nIncident ID: inc-77\n\n");

    // The live service's answer for a data center it does not know.
    run = home.Run({"vlans", "mars01"});
    EXPECT_EQ(run.Status, 1);
    // The answer set above is for the subnets path, so this command gets the sim's own error. Its
    // wording and incident ID are left open, and just the frame around them is checked.
    EXPECT_TRUE(run.Out.starts_with("Getting VLAN list...\nFAILED\n\n")) << run.Out;
    EXPECT_NE(run.Out.find(")\nIncident ID: "), std::string::npos) << run.Out;
}

TEST(ResourceCommands, ServiceBindPrintsTheAnswerAsCompactJSONInMemberOrder) {
    HalvoSim sim({"--clusters", "1"});
    PluginHome home(sim);
    // Members arrive in another order and with characters that are escaped.
    sim.SetFaults(fault("POST", "/v1/clusters/cluster-1/services", 201,
                        R"({"binding":"a<b>&c","secretName":"","namespaceID":"default","serviceInstanceGUID":"db-1"})"));
    // (A fourth argument used to be ignored here; it is refused now.)
    auto run = home.Run({"cluster-service-bind", "cluster-1", "default", "db-1"});
    EXPECT_EQ(run.Status, 0);
    EXPECT_EQ(run.Out,
              "Binding service instance to namespace...\n"
              "OK\n"
              R"({"serviceInstanceGUID":"db-1","namespaceID":"default","secretName":"","binding":"a\u003cb\u003e\u0026c"})"
              "\n");
    // The space GUID is not on the command line: it comes from the host's settings that PluginHome
    // wrote. The body is compared as text, so the order of its members counts as well.
    EXPECT_EQ(Summaries(ServiceRequests(sim)),
              Lines{R"(POST /v1/clusters/cluster-1/services {"spaceGUID":")" + e2e::SpaceGUID +
                    R"(","serviceInstanceGUID":"db-1","namespaceID":"default"})"});

    // The live service binds it and answers with the secret it made.
    sim.ClearFaults();
    run = home.Run({"cluster-service-bind", "cluster-1", "default", "db-1"});
    EXPECT_EQ(run.Status, 0);
    // The comparison stops where the binding's value begins, since the sim makes that value. The
    // secret name is predictable: "binding-" and the instance "db-1".
    EXPECT_TRUE(run.Out.starts_with("Binding service instance to namespace...\nOK\n"
                                    R"({"serviceInstanceGUID":"db-1","namespaceID":"default","secretName":"binding-db-1",)"
                                    R"("binding":")"))
        << run.Out;
}

// Two of the three arguments are given and the cluster exists, so the missing instance is what
// stops the command.
TEST(ResourceCommands, ServiceBindNeedsThreeArguments) {
    HalvoSim sim({"--clusters", "1"});
    PluginHome home(sim);
    auto run = home.Run({"cluster-service-bind", "cluster-1", "default"});
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Out, e2e::UsageFailure("Binding service instance to namespace...\n",
                                         "NAME:\n"
                                         "    cluster-service-bind - Bind a Nubira service to a Kubernetes namespace\n"
                                         "\n"
                                         "    USAGE:\n"
                                         "       nb pel cluster-service-bind <cluster ID> <namespace> <service instance "
                                         "name or ID>\n"
                                         "    \n"));
    // The progress line has been printed by then, but nothing has been sent to the service.
    EXPECT_TRUE(ServiceRequests(sim).empty());
}

}  // namespace
