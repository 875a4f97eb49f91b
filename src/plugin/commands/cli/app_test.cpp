/*
 * Drives App::Run with three sample commands and checks the exit status, both output streams and
 * what reached the command. sampleApp replaces runCommand with a recorder that fills a Seen and
 * commandHelp with a one-line marker, so a test can tell a run from printed help without any real
 * command. The helper run supplies the program name and captures the streams. The last test builds
 * a Context directly to check how integers are read.
 */
#include "plugin/commands/cli/app.h"

#include <gtest/gtest.h>

#include <sstream>

#include "plugin/commands/cli/flag_parser.h"
#include "plugin/commands/command.h"

namespace commands::cli {
namespace {

// What the recorder in sampleApp saw. Its defaults stand for "nothing ran", so each case needs a
// new one; otherwise a value from the case before could let it pass.
struct Seen {
    bool called = false;
    std::string command;
    std::vector<std::string> args;
    bool f = false;
    std::string name;
};

// Three rows in name order, as the catalogue keeps them. They take any
// number of arguments, so that flags can stand between several; the
// catalogue's own counts are tested with its rows.
constexpr Arguments AnyArguments{0, AnyNumber};
// No row declares "help" or "h", yet the cases below use them: parseCommandFlags adds both to
// every command.
const Command SampleRows[] = {
    {"cluster-create", "nb pel cluster-create --datacenter <dc> --name <name>", "", {{"name", true}, {"workers", true}},
     nullptr, Needs::Nothing, AnyArguments},
    {"cluster-rm", "nb pel cluster-rm <name or id>", "", {{"f", false}}, nullptr, Needs::Nothing, AnyArguments},
    {"worker-reboot", "nb pel worker-reboot <cluster name or id> [worker1 worker2 ..]", "",
     {{"f", false}, {"hard", false}}, nullptr, Needs::Nothing, AnyArguments},
};
// App::commands is a span and owns nothing. This array lives as long as the program, so the span
// stays valid after sampleApp returns.
const Command* const SampleCommands[] = {&SampleRows[0], &SampleRows[1], &SampleRows[2]};

// The returned App holds a reference to seen, so seen must outlive it; the tests declare it first.
App sampleApp(Seen& seen) {
    App app;
    app.helpName = "pelorin-service";
    app.commands = SampleCommands;
    app.runCommand = [&seen](const Command&, Context& c) {
        seen.called = true;
        seen.command = c.CommandName();
        seen.args = c.Args();
        // These match the rows' flags by name and takesValue. Declares is asked first because
        // cluster-create has no f and cluster-rm no name, and reading an undeclared flag trips the
        // assertion in Context.
        constexpr Flag f{"f"}, name{"name", true};
        if (c.Declares(f)) seen.f = c.Bool(f);
        if (c.Declares(name)) seen.name = c.String(name);
    };
    app.commandHelp = [](const Command& command) { return "HELP " + std::string(command.name) + "\n"; };
    return app;
}

struct RunResult {
    int status;
    std::string out, err;
};

// Parse skips the first element, so a word is put in front for it; without it the command's name
// would be lost. The word shows up in no output, as the help prints helpName instead.
RunResult run(const App& app, std::vector<std::string> args) {
    args.insert(args.begin(), "kube");
    std::ostringstream out, err;
    const int status = app.Run(args, out, err);
    return {status, out.str(), err.str()};
}

TEST(CliApp, ReadsFlagsWhereverTheyStandBeforeDoubleDash) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::vector<std::string> wantArgs;
        bool wantF;
        std::string wantName = "";
    };
    // Seen records f but not hard, so the "--hard" row checks only that this switch leaves the
    // arguments and f alone. In "a -f -- -f --" the first "--" is consumed, and the second "-f"
    // and "--" remain as plain arguments.
    const Case cases[] = {
        {"flag after argument", {"cluster-rm", "mycluster", "-f"}, {"mycluster"}, true},
        {"flag before argument", {"cluster-rm", "-f", "mycluster"}, {"mycluster"}, true},
        {"flag between arguments keeps their order", {"worker-reboot", "c1", "w1", "-f", "w2"}, {"c1", "w1", "w2"}, true},
        {"flags before, between and after", {"worker-reboot", "-f", "c1", "--hard=false", "w1", "--hard"}, {"c1", "w1"}, true},
        {"value flag between arguments takes the next one", {"cluster-create", "x", "--name", "n1", "y"}, {"x", "y"}, false,
         "n1"},
        {"switch set to false", {"cluster-rm", "mycluster", "-f=false"}, {"mycluster"}, false},
        {"two dashes and a boolean word", {"cluster-rm", "--f=T", "x"}, {"x"}, true},
        {"double dash ends flags", {"cluster-rm", "--", "-f", "a"}, {"-f", "a"}, false},
        {"double dash after an argument ends flags", {"cluster-rm", "a", "-f", "--", "-f", "--"}, {"a", "-f", "--"}, true},
        {"negative number after double dash", {"cluster-create", "--name", "n", "--", "-5"}, {"-5"}, false, "n"},
        {"lone dash is an argument", {"cluster-rm", "-", "b"}, {"-", "b"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Seen seen;
        const App app = sampleApp(seen);
        const RunResult r = run(app, c.args);
        // On a failure the captured output shows which usage error stopped the command.
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_TRUE(seen.called);
        EXPECT_EQ(seen.args, c.wantArgs);
        EXPECT_EQ(seen.f, c.wantF);
        EXPECT_EQ(seen.name, c.wantName);
    }
}

TEST(CliApp, ValueFlagsTakeTheNextArgumentAndLastWins) {
    Seen seen;
    const App app = sampleApp(seen);
    // "-odd" becomes the value of name although it starts with a dash, and "--name=final" then
    // overwrites it. Neither value may turn up among the arguments.
    run(app, {"cluster-create", "--name", "-odd", "x", "--name=final", "y"});
    EXPECT_EQ(seen.name, "final");
    EXPECT_EQ(seen.args, (std::vector<std::string>{"x", "y"}));
}

TEST(CliApp, FlagErrorsEndWithStatusOneAndHelpWithZero) {
    struct Case {
        std::vector<std::string> args;
        int wantStatus;
        std::string want;
    };
    // The messages show one dash however many were typed, so "--soft" is reported as "-soft". "-3"
    // counts as a flag because no "--" stands before it. The whole output is compared, so these
    // rows also check that no suggestion is printed.
    const Case cases[] = {
        {{"cluster-rm", "mycluster", "-x"}, 1, "Incorrect Usage: flag provided but not defined: -x\n\nHELP cluster-rm\n"},
        {{"worker-reboot", "-f", "c1", "w1", "--soft"}, 1,
         "Incorrect Usage: flag provided but not defined: -soft\n\nHELP worker-reboot\n"},
        {{"worker-reboot", "c1", "-3"}, 1, "Incorrect Usage: flag provided but not defined: -3\n\nHELP worker-reboot\n"},
        {{"cluster-create", "--name"}, 1, "Incorrect Usage: flag needs an argument: -name\n\nHELP cluster-create\n"},
        {{"cluster-rm", "-f=maybe"}, 1,
         "Incorrect Usage: invalid boolean value \"maybe\" for -f: parse error\n\nHELP cluster-rm\n"},
        {{"cluster-rm", "x", "---f"}, 1, "Incorrect Usage: bad flag syntax: ---f\n\nHELP cluster-rm\n"},
        {{"cluster-rm", "-h"}, 0, "HELP cluster-rm\n"},
        {{"cluster-rm", "x", "--help"}, 0, "HELP cluster-rm\n"},
        {{"help", "cluster-rm"}, 0, "HELP cluster-rm\n"},
        {{"-v"}, 0, "nubira pel version 0.0.0\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.want);
        Seen seen;
        const App app = sampleApp(seen);
        const RunResult r = run(app, c.args);
        EXPECT_EQ(r.status, c.wantStatus);
        EXPECT_EQ(r.out, c.want);
        EXPECT_EQ(r.err, "");
        // Neither a usage error nor help may reach the command.
        EXPECT_FALSE(seen.called);
    }
}

// A name close to commands is followed by them (their choice is tested
// with the catalogue); the status stays 3.
TEST(CliApp, UnknownCommandIsStatusThreeOnStandardError) {
    struct Case {
        std::vector<std::string> args;
        std::string wantErr;
    };
    // "cluster" resembles two commands and gets the plural question, while the other names get no
    // suggestion at all. "help nope" takes the help route and ends the same way as a plain unknown
    // command. The expected text has no colour codes, so the names must come out plain when
    // written to these streams.
    const Case cases[] = {
        {{"cluster"},
         "No help topic for 'cluster'\nDid you mean one of these?\n   nb pel cluster-rm\n   nb pel cluster-create\n"},
        {{"SendMetadata", "x"}, "No help topic for 'SendMetadata'\n"},
        {{"help", "nope"}, "No help topic for 'nope'\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0]);
        Seen seen;
        const App app = sampleApp(seen);
        const RunResult r = run(app, c.args);
        EXPECT_EQ(r.status, 3);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.wantErr);
        EXPECT_FALSE(seen.called);
    }
}

TEST(CliApp, GeneralHelpLayout) {
    Seen seen;
    const App app = sampleApp(seen);
    // The usage column is set by the longest cell, "cluster-create", plus two spaces. The global
    // options form a block of their own with a narrower column.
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
    // Four ways to the same text: no command at all, the two help words and the global switch. The
    // empty list still reaches Parse with the program name in it.
    for (const std::vector<std::string>& args : {std::vector<std::string>{}, {"help"}, {"h"}, {"--help"}}) {
        const RunResult r = run(app, args);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, want);
    }
    // No command stands before "-x", so the global pass rejects it. That message has a full stop
    // after "Usage", where a command's usage error has a colon.
    const RunResult rejected = run(app, {"-x"});
    EXPECT_EQ(rejected.status, 1);
    EXPECT_EQ(rejected.out, "Incorrect Usage. flag provided but not defined: -x\n\n" + want);
}

TEST(CliContext, IntegersWithBaseDetection) {
    struct Case {
        const char* text;
        std::int64_t want;
    };
    // "010" is octal and gives 8, but "08" has a digit octal lacks, so it gives 0 like any text
    // that is not a number. The last two rows are the largest 64-bit value and the one past it,
    // which also falls back to 0.
    const Case cases[] = {{"42", 42}, {"-2", -2}, {"0x10", 16}, {"010", 8}, {"0", 0}, {"08", 0}, {"three", 0}, {"", 0},
                          {"9223372036854775807", 9223372036854775807}, {"9223372036854775808", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        constexpr Flag n{"n", true};
        // Context keeps only a span of the declared flags, so the array must outlive ctx. It has
        // to list n, or the assertion behind Int fails.
        const Flag declared[] = {n};
        Context ctx("x", declared, {}, {{"n", c.text}}, nullptr);
        EXPECT_EQ(ctx.Int(n), c.want);
    }
}

}  // namespace
}  // namespace commands::cli
