#include "plugin/commands/cli/app.h"

#include <gtest/gtest.h>

#include <sstream>

#include "plugin/commands/cli/flag_parser.h"

namespace commands::cli {
namespace {

struct Seen {
    bool called = false;
    std::string command;
    std::vector<std::string> args;
    bool f = false;
    std::string name;
};

App sampleApp(Seen& seen) {
    App app;
    app.helpName = "pelorin-service";
    const auto record = [&seen](Context& c) {
        seen.called = true;
        seen.command = c.CommandName();
        seen.args = c.Args();
        seen.f = c.Bool("f");
        seen.name = c.String("name");
    };
    app.commands = {
        {"cluster-create", "nb pel cluster-create --datacenter <dc> --name <name>", {{"name", true}, {"workers", true}}, record},
        {"cluster-rm", "nb pel cluster-rm <name or id>", {{"f", false}}, record},
        {"worker-reboot", "nb pel worker-reboot <cluster name or id> [worker1 worker2 ..]", {{"f", false}, {"hard", false}}, record},
    };
    app.commandHelp = [](const std::string& name) { return "HELP " + name + "\n"; };
    return app;
}

struct RunResult {
    int status;
    std::string out, err;
};

RunResult run(const App& app, std::vector<std::string> args) {
    args.insert(args.begin(), "kube");
    std::ostringstream out, err;
    const int status = app.Run(args, out, err);
    return {status, out.str(), err.str()};
}

TEST(CliApp, RunsCommandsWithFlagsAnywhere) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::vector<std::string> wantArgs;
        bool wantF;
    };
    const Case cases[] = {
        {"flag after argument", {"cluster-rm", "mycluster", "-f"}, {"mycluster"}, true},
        {"flag before argument", {"cluster-rm", "-f", "mycluster"}, {"mycluster"}, true},
        {"flag between arguments", {"worker-reboot", "c1", "w1", "-f", "w2"}, {"w2", "c1", "w1"}, true},
        {"switch set to false", {"cluster-rm", "mycluster", "-f=false"}, {"mycluster"}, false},
        {"two dashes and a boolean word", {"cluster-rm", "--f=T", "x"}, {"x"}, true},
        {"double dash ends flags", {"cluster-rm", "--", "-f", "a"}, {"-f", "a"}, false},
        {"double dash after an argument stays", {"cluster-rm", "a", "--", "-f"}, {"a", "--", "-f"}, false},
        {"lone dash is an argument", {"cluster-rm", "-", "b"}, {"-", "b"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Seen seen;
        const App app = sampleApp(seen);
        const RunResult r = run(app, c.args);
        EXPECT_EQ(r.status, 0);
        EXPECT_TRUE(seen.called);
        EXPECT_EQ(seen.args, c.wantArgs);
        EXPECT_EQ(seen.f, c.wantF);
    }
}

TEST(CliApp, ValueFlagsTakeTheNextArgumentAndLastWins) {
    Seen seen;
    const App app = sampleApp(seen);
    run(app, {"cluster-create", "--name", "-odd", "--name=final", "x"});
    EXPECT_EQ(seen.name, "final");
    EXPECT_EQ(seen.args, std::vector<std::string>{"x"});
}

TEST(CliApp, FlagErrorsPrintUsageAndHelpWithStatusZero) {
    struct Case {
        std::vector<std::string> args;
        std::string want;
    };
    const Case cases[] = {
        {{"cluster-rm", "mycluster", "-x"}, "Incorrect Usage: flag provided but not defined: -x\n\nHELP cluster-rm\n"},
        {{"cluster-create", "--name"}, "Incorrect Usage: flag needs an argument: -name\n\nHELP cluster-create\n"},
        {{"cluster-rm", "-f=maybe"}, "Incorrect Usage: invalid boolean value \"maybe\" for -f: parse error\n\nHELP cluster-rm\n"},
        {{"cluster-rm", "---f"}, "Incorrect Usage: bad flag syntax: ---f\n\nHELP cluster-rm\n"},
        {{"cluster-rm", "-h"}, "HELP cluster-rm\n"},
        {{"cluster-rm", "x", "--help"}, "HELP cluster-rm\n"},
        {{"help", "cluster-rm"}, "HELP cluster-rm\n"},
        {{"-v"}, "nubira pel version 0.0.0\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.want);
        Seen seen;
        const App app = sampleApp(seen);
        const RunResult r = run(app, c.args);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, c.want);
        EXPECT_EQ(r.err, "");
        EXPECT_FALSE(seen.called);
    }
}

TEST(CliApp, UnknownCommandIsStatusThreeOnStandardError) {
    for (const std::vector<std::string>& args : {std::vector<std::string>{"cluster"}, {"SendMetadata", "x"}, {"help", "nope"}}) {
        Seen seen;
        const App app = sampleApp(seen);
        const RunResult r = run(app, args);
        EXPECT_EQ(r.status, 3);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "No help topic for '" + (args[0] == "help" ? args[1] : args[0]) + "'\n");
    }
}

TEST(CliApp, GeneralHelpLayout) {
    Seen seen;
    const App app = sampleApp(seen);
    const std::string want =
        "NAME:\n"
        "   nubira pel - A new cli application\n"
        "\n"
        "USAGE:\n"
        "   pelorin-service [global options] command [command options] [arguments...]\n"
        "\n"
        "VERSION:\n"
        "   0.0.0\n"
        "\n"
        "COMMANDS:\n"
        "     cluster-create  nb pel cluster-create --datacenter <dc> --name <name>\n"
        "     cluster-rm      nb pel cluster-rm <name or id>\n"
        "     worker-reboot   nb pel worker-reboot <cluster name or id> [worker1 worker2 ..]\n"
        "     help, h         Shows a list of commands or help for one command\n"
        "\n"
        "GLOBAL OPTIONS:\n"
        "   --help, -h     show help\n"
        "   --version, -v  print the version\n";
    for (const std::vector<std::string>& args : {std::vector<std::string>{}, {"help"}, {"h"}, {"--help"}}) {
        const RunResult r = run(app, args);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, want);
    }
    EXPECT_EQ(run(app, {"-x"}).out, "Incorrect Usage. flag provided but not defined: -x\n\n" + want);
}

TEST(CliContext, IntegersWithBaseDetection) {
    struct Case {
        const char* text;
        std::int64_t want;
    };
    const Case cases[] = {{"42", 42}, {"-2", -2}, {"0x10", 16}, {"010", 8}, {"0", 0}, {"08", 0}, {"three", 0}, {"", 0},
                          {"9223372036854775807", 9223372036854775807}, {"9223372036854775808", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Context ctx("x", {}, {{"n", c.text}}, nullptr);
        EXPECT_EQ(ctx.Int("n"), c.want);
    }
}

}  // namespace
}  // namespace commands::cli
