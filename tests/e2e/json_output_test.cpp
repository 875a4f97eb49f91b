// Output for scripts: --json on the commands that show service data puts
// the service's answer, and nothing else, on standard output; messages and
// failures go to standard error.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plugin_home.h"
#include "sdk/common/json/reader.h"
#include "support/e2e.h"

namespace {

using e2e::PluginHome;
using testsupport::HalvoSim;
using testsupport::RunResult;
using Lines = std::vector<std::string>;

// Runs the plug-in's commands against a simulated service and checks what --json puts on each
// output stream, along with the exit status. Each test starts its own HalvoSim and a PluginHome
// tied to it, then calls home.Run with the arguments. Where a test needs a particular reply, the
// objects built by fault are joined into a JSON array for SetFaults. The body is pasted in without
// quoting, so it must itself be JSON text, as the quoted "down" is. The helpers with and document
// add the switch and check the general form of the output.
std::string fault(const std::string& method, const std::string& path, int status, const std::string& body) {
    return R"({"method":")" + method + R"(","path":")" + path + R"(","status":)" + std::to_string(status) +
           R"(,"body":)" + body + "}";
}

// The list is taken by value, so the caller's own stays unchanged and the same case can run with
// and without the switch.
Lines with(Lines args, const std::string& extra) {
    args.push_back(extra);
    return args;
}

// Standard output holds one JSON document and its newline, and no colour.
json::Value document(const RunResult& run) {
    // These are EXPECT checks because GoogleTest's ASSERT macros need a function returning void.
    // After text that does not parse, the failure is recorded and a default value is returned, so
    // the caller carries on.
    EXPECT_TRUE(run.Out.ends_with("\n")) << run.Out;
    EXPECT_FALSE(run.Out.ends_with("\n\n")) << run.Out;
    EXPECT_EQ(run.Out.find('\x1b'), std::string::npos);
    auto parsed = json::Parse(run.Out);
    EXPECT_TRUE(parsed) << run.Out;
    return parsed ? *parsed : json::Value();
}

TEST(JsonOutput, EachCommandPrintsTheServicesAnswer) {
    HalvoSim sim({"--clusters", "2", "--workers", "2"});
    PluginHome home(sim);
    // The worker's id is taken from the simulator's own list, and the assertion keeps front() from
    // being called on an empty array.
    const auto workers = json::Parse(sim.Authorized("GET", "/v1/clusters/cluster-1/workers").Body);
    ASSERT_TRUE(workers && workers->IsArray() && !workers->AsArray().empty());
    const std::string worker = workers->AsArray().front().AsObject().at("id").AsString();

    struct Case {
        Lines args;
        std::string path;  // where the service's own answer is read
    };
    const Case cases[] = {
        {{"clusters"}, "/v1/clusters"},
        {{"cluster-get", "cluster-2"}, "/v1/clusters/cluster-2"},
        {{"workers", "cluster-1"}, "/v1/clusters/cluster-1/workers"},
        {{"worker-get", worker}, "/v1/workers/" + worker},
        {{"datacenters"}, "/v1/datacenters"},
        {{"machine-types", "fra02"}, "/v1/datacenters/fra02/machine-types"},
        {{"vlans", "dal10"}, "/v1/datacenters/dal10/vlans"},
        {{"subnets"}, "/v1/subnets"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.front());
        // The switch may stand before or after the arguments.
        Lines switchFirst = c.args;
        // Inserted right after the command name: workers cluster-1 becomes workers --json
        // cluster-1. For a command without arguments both forms are the same list.
        switchFirst.insert(switchFirst.begin() + 1, "--json");
        for (const Lines& args : {with(c.args, "--json"), switchFirst}) {
            const RunResult run = home.Run(args);
            EXPECT_EQ(run.Status, 0) << run.Err;
            EXPECT_EQ(run.Err, "");
            // The answer is asked for directly and compared as parsed values, so layout plays no
            // part in that check; the search for a newline followed by two spaces covers the
            // indentation.
            const auto answer = json::Parse(sim.Authorized("GET", c.path).Body);
            ASSERT_TRUE(answer);
            EXPECT_EQ(document(run), *answer);
            EXPECT_NE(run.Out.find("\n  "), std::string::npos) << "indented: " << run.Out;
        }
    }
}

TEST(JsonOutput, AnswerIsCopiedAsSentWithUnknownFieldsInTheirOrder) {
    HalvoSim sim;
    PluginHome home(sim);
    // The keys are deliberately out of alphabetical order, zone before name before id and b before
    // a, so output that sorted them would not match the text below.
    sim.SetFaults("[" +
                  fault("GET", "/v1/clusters", 200,
                        R"([{"zone":"z1","name":"c1","id":"abc","workerCount":3,"state":"","extra":{"b":[1,2.5],"a":null},)"
                        R"("note":"<tag> & \u00e9"}])") +
                  "," + fault("GET", "/v1/workers/w1", 200, R"({"id":"w1","futureField":true})") + "]");
    RunResult run = home.Run({"clusters", "--json"});
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Out,
              "[\n"
              "  {\n"
              "    \"zone\": \"z1\",\n"
              "    \"name\": \"c1\",\n"
              "    \"id\": \"abc\",\n"
              "    \"workerCount\": 3,\n"
              "    \"state\": \"\",\n"
              "    \"extra\": {\n"
              "      \"b\": [\n"
              "        1,\n"
              "        2.5\n"
              "      ],\n"
              "      \"a\": null\n"
              "    },\n"
              "    \"note\": \"\\u003ctag\\u003e \\u0026 \xc3\xa9\"\n"
              "  }\n"
              "]\n");
    run = home.Run({"worker-get", "w1", "--json"});
    EXPECT_EQ(run.Out, "{\n  \"id\": \"w1\",\n  \"futureField\": true\n}\n");
}

// DEL and the C1 controls (CSI is U+009B) command a terminal as ESC does:
// they reach standard output as escapes, as in the tables, and the
// document still reads back as the service's text.
TEST(JsonOutput, DeleteAndC1ControlsAreEscaped) {
    HalvoSim sim;
    PluginHome home(sim);
    // In this raw string the escapes are JSON's, decoded only by whoever parses the reply. U+00A0
    // is the first character after the C1 range, so it marks the boundary: it is expected as plain
    // UTF-8 while U+009B, U+007F and U+0085 stay escaped.
    const std::string record = R"({"id":"x","name":"x\u009b2J\u007f\u0085\u00a0"})";
    sim.SetFaults("[" + fault("GET", "/v1/clusters/x", 200, record) + "," +
                  fault("GET", "/v1/clusters", 200, "[" + record + "]") + "]");
    const std::string escaped = "{\n  \"id\": \"x\",\n  \"name\": \"x\\u009b2J\\u007f\\u0085\xc2\xa0\"\n}";
    const RunResult one = home.Run({"cluster-get", "x", "--json"});
    EXPECT_EQ(one.Status, 0) << one.Err;
    EXPECT_EQ(one.Out, escaped + "\n");
    const RunResult list = home.Run({"clusters", "--json"});
    EXPECT_EQ(list.Status, 0) << list.Err;
    std::string indented;
    // Inside the list the record sits one level deeper, so every line break gains two spaces: the
    // id line goes from two spaces of indentation to four.
    for (const char c : escaped) indented += c == '\n' ? "\n  " : std::string(1, c);
    EXPECT_EQ(list.Out, "[\n  " + indented + "\n]\n");
    ASSERT_TRUE(json::Parse(one.Out));
    // The literal is split after \x9b because a hex escape takes in every hex digit that follows,
    // and the 2 would become part of it.
    EXPECT_EQ(json::Parse(one.Out)->AsObject().at("name").AsString(), "x\xc2\x9b" "2J\x7f\xc2\x85\xc2\xa0");
}

TEST(JsonOutput, EmptyListsAndNullPrintAnEmptyList) {
    HalvoSim sim({"--clusters", "1"});
    PluginHome home(sim);
    // Covers an empty array, a null, and an array with blanks in and around it; all of them must
    // print as the same two brackets and a newline.
    sim.SetFaults("[" + fault("GET", "/v1/datacenters", 200, "[]") + "," +
                  fault("GET", "/v1/datacenters/dal10/machine-types", 200, "null") + "," +
                  fault("GET", "/v1/clusters/cluster-1/workers", 200, "null") + "," +
                  fault("GET", "/v1/clusters", 200, " [ ] ") + "]");
    for (const Lines& args : {Lines{"datacenters", "--json"}, Lines{"machine-types", "dal10", "--json"},
                              Lines{"workers", "cluster-1", "--json"}, Lines{"clusters", "--json"}}) {
        SCOPED_TRACE(args.front());
        const RunResult run = home.Run(args);
        EXPECT_EQ(run.Status, 0);
        EXPECT_EQ(run.Out, "[]\n");
        EXPECT_EQ(run.Err, "");
    }
}

// A failure prints what it prints without --json, on standard error, with
// the same status; standard output stays empty.
TEST(JsonOutput, FailuresGoToStandardErrorWithTheSameStatus) {
    HalvoSim sim({"--clusters", "1"});
    PluginHome home(sim);
    // Three kinds of failure from the service: an error record with a code and an incident, a
    // successful status whose workerCount is not a whole number, and an error whose body is a bare
    // string. The second shows that --json does not let through an answer that the table form
    // rejects.
    sim.SetFaults("[" +
                  fault("GET", "/v1/subnets", 503,
                        R"({"incidentID":"inc-77","code":"E0900","description":"Tavrix is unavailable","type":"Infra"})") +
                  "," + fault("GET", "/v1/clusters/odd", 200, R"({"id":"odd","workerCount":2.5})") + "," +
                  fault("GET", "/v1/datacenters", 500, R"("down")") + "]");
    struct Case {
        Lines args;
        std::string progress;  // the progress line printed without --json
    };
    // The last four lack their argument. For cluster-get and worker-get the failure comes with no
    // progress line before it, while machine-types and workers print theirs first.
    const Case cases[] = {
        {{"subnets"}, "Getting subnet list...\n"},
        {{"cluster-get", "odd"}, "Retrieving cluster odd...\n"},
        {{"datacenters"}, "Getting data center list...\n"},
        {{"cluster-get"}, ""},
        {{"worker-get"}, ""},
        {{"machine-types"}, "Getting machine types list...\n"},
        {{"workers"}, "Listing cluster workers...\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.front() + (c.args.size() > 1 ? " " + c.args[1] : ""));
        const RunResult table = home.Run(c.args);
        const RunResult script = home.Run(with(c.args, "--json"));
        EXPECT_EQ(table.Status, 1);
        EXPECT_EQ(script.Status, table.Status);
        EXPECT_EQ(script.Out, "");
        // This has to be an assertion, since substr below throws if the output is shorter than the
        // progress line.
        ASSERT_TRUE(table.Out.starts_with(c.progress + "FAILED\n")) << table.Out;
        // What remains after the progress line is the failure itself: for subnets, everything from
        // FAILED onwards. The --json run must print exactly that on standard error, without the
        // progress line.
        std::string failure = table.Out.substr(c.progress.size());
        // The usage help lists the switch either way.
        EXPECT_EQ(script.Err, failure);
    }
    const RunResult subnets = home.Run({"subnets", "--json"});
    // The description, code and incident of the service's record are shown, but its type is not.
    EXPECT_EQ(subnets.Err, "FAILED\n\nTavrix is unavailable (E0900)\nIncident ID: inc-77\n\n");
    const RunResult usage = home.Run({"machine-types", "--json"});
    EXPECT_EQ(usage.Err, e2e::UsageFailure("",
                                           "NAME:\n"
                                           "    machine-types - List data center machine types\n"
                                           "\n"
                                           "    USAGE:\n"
                                           "       nb pel machine-types <datacenter>\n"
                                           "    \n"
                                           "    PARAMETERS:\n"
                                           "       --json          Print the result as JSON\n"
                                           "       --output value  Output format: table (the default), wide, json, "
                                           "yaml or name\n"
                                           "       -o value        Output format: table (the default), wide, json, "
                                           "yaml or name\n"
                                           "       --no-headers    With the table or wide format, print the rows "
                                           "without the header line\n"
                                           "    \n"));
}

TEST(JsonOutput, FlagErrorAfterTheSwitchGoesToStandardError) {
    HalvoSim sim;
    PluginHome home(sim);
    // In the second order the unknown flag stands before --json, and the error must still leave
    // standard output empty.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"clusters", "--json", "--bogus"},
                                                 std::vector<std::string>{"clusters", "--bogus", "--json"}}) {
        SCOPED_TRACE(args[1]);
        const RunResult run = home.Run(args);
        EXPECT_EQ(run.Status, 1);
        EXPECT_EQ(run.Out, "");
        // The flag is given with two dashes, but the message names it with one.
        EXPECT_TRUE(run.Err.starts_with("Incorrect Usage: flag provided but not defined: -bogus\n\nNAME:\n    clusters - "))
            << run.Err;
    }
}

TEST(JsonOutput, UpdateNoticeAndColoursStayOffStandardOutput) {
    HalvoSim sim({"--clusters", "1", "--plugin-versions", "0.1.999"});
    PluginHome home(sim);
    // Colours are forced on here, so the escape check in document proves that --json output stays
    // plain even then.
    const RunResult run = home.Run({"clusters", "--json"}, "", {{"NUBIRA_COLOR", "true"}});
    EXPECT_EQ(run.Status, 0);
    EXPECT_TRUE(document(run).IsArray());
    // The newer version is still announced with --json, but on standard error.
    EXPECT_NE(run.Err.find("0.1.999"), std::string::npos) << run.Err;
    // Standard output is a pipe here: the notice goes to standard error, so
    // that it is never the first line a script reads.
    const RunResult table = home.Run({"clusters"});
    EXPECT_EQ(table.Out.find("0.1.999"), std::string::npos) << table.Out;
    EXPECT_NE(table.Err.find("0.1.999"), std::string::npos) << table.Err;
}

TEST(JsonOutput, NoColorTurnsColoursOffUnlessNubiraColorIsTrueOrFalse) {
    HalvoSim sim({"--clusters", "1"});
    PluginHome home(sim);
    struct Case {
        std::string nubiraColor;
        bool wantColour;
    };
    // Standard output is a pipe here, so only an exact "true" can turn
    // colours on; NO_COLOR must not override it.
    const Case cases[] = {{"true", true}, {"false", false}, {"", false}, {"TRUE", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE("NUBIRA_COLOR=" + c.nubiraColor);
        const RunResult run = home.Run({"clusters"}, "", {{"NUBIRA_COLOR", c.nubiraColor}, {"NO_COLOR", "1"}});
        EXPECT_EQ(run.Status, 0);
        // An ESC byte in the table's output is taken as the sign of colour.
        EXPECT_EQ(run.Out.find('\x1b') != std::string::npos, c.wantColour) << run.Out;
    }
}

}  // namespace
