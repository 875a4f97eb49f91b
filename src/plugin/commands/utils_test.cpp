/*
 * Checks the exact text the command helpers print and the abort they end with. Each test builds a
 * Screen, a terminal UI over string streams, and, where a helper reads flags, a context from
 * contextFor with the flags already set. Helpers that must fail run inside aborted, which catches
 * the abort, checks it and returns the printed text for comparison.
 */
#include "plugin/commands/utils.h"

#include <gtest/gtest.h>

#include <optional>
#include <sstream>

#include "sdk/nubira/terminal/color.h"
#include "sdk/plugin/abort.h"
#include "support/fake_plugin_context.h"

namespace commands {
namespace {

// Members are built in the order they are declared, so the two streams must stay ahead of the UI
// that is given them. Colours are switched off so that the expected texts need no colour codes.
struct Screen {
    std::istringstream in;
    std::ostringstream out;
    terminal::TerminalUI ui;
    explicit Screen(std::string input = "") : in(std::move(input)), ui(in, out) { terminal::SetColorsEnabled(false); }
};

// The name has one letter, so the advice in ConfirmOperation is expected to say -f with a single
// dash.
constexpr cli::Flag Force = cli::SwitchFlag("f", "");
constexpr cli::Flag Name = cli::ValueFlag("name", "");
constexpr cli::Flag Isolation = cli::ValueFlag("isolation", "");
constexpr cli::Flag Workers = cli::ValueFlag("workers", "");
constexpr cli::Flag Zero = cli::ValueFlag("zero", "");
constexpr cli::Flag Text = cli::ValueFlag("text", "");
constexpr cli::Flag Missing = cli::ValueFlag("missing", "");
constexpr cli::Flag Negative = cli::ValueFlag("neg", "");
constexpr cli::Flag Declared[] = {Force, Name, Isolation, Workers, Zero, Text, Missing, Negative};

// The help is replaced by a line "HELP <name>" written to out, which shows which command's help
// was asked for and where it falls in the output. The context keeps a reference to out, so the
// stream must outlive it.
cli::Context contextFor(std::string command, std::map<std::string, std::string> flags, std::ostream& out) {
    return cli::Context(std::move(command), Declared, {}, std::move(flags),
                        [&out](const std::string& name) { out << "HELP " << name << "\n"; });
}

// Runs a helper that must abort and returns what it printed.
template <class F>
std::string aborted(Screen& screen, F&& f) {
    // Catching the base type covers both the plain abort and the FailedRequest that FailWithError
    // throws for an Error.
    try {
        f();
    } catch (const pluginsdk::Abort& abort) {
        EXPECT_EQ(abort.status, 1);
        EXPECT_EQ(abort.message, std::optional<std::string>(""));
        return screen.out.str();
    }
    // Reached when the helper returned normally. ADD_FAILURE marks the test as failed but goes on,
    // so the text is still returned and compared.
    ADD_FAILURE() << "no abort";
    return screen.out.str();
}

TEST(CommandHelpers, FailWithErrorLayouts) {
    struct Case {
        const char* message;
        const char* want;
    };
    const Case cases[] = {
        {"Operation cancelled", "FAILED\nOperation cancelled\n\n"},
        // A message is shown as it is, even one that looks like a service
        // error: only an error of that kind carries a record.
        {R"({"incidentID":"I"})", "FAILED\n{\"incidentID\":\"I\"}\n\n"},
        {"100% sure %s %d", "FAILED\n100% sure %s %d\n\n"},
        // Service text never reaches the terminal raw.
        {"Cluster evil\x1b]0;owned\x07\x1b[2J not found", "FAILED\nCluster evil\\u001b]0;owned\\u0007\\u001b[2J not found\n\n"},
        {"line one\nOK", "FAILED\nline one\\u000aOK\n\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        Screen screen;
        EXPECT_EQ(aborted(screen, [&] { FailWithError(c.message, screen.ui); }), c.want);
        Screen plain;
        // The same message goes through the overload for errors. A transport error carries no
        // service record, so the layout has to match the one for plain text.
        EXPECT_EQ(aborted(plain, [&] { FailWithError(Error(c.message, ErrorKind::Transport), plain.ui); }), c.want);
    }
}

TEST(CommandHelpers, AServiceErrorShowsItsRecord) {
    struct Case {
        const char* body;  // as the service sends it
        const char* want;
    };
    const Case cases[] = {
        {R"({"incidentID":"I","code":"C","description":"D","type":"T"})", "FAILED\n\nD (C)\nIncident ID: I\n"},
        {R"({"type":"T","DESCRIPTION":"D","incidentid":"I","code":"C"})", "FAILED\n\nD (C)\nIncident ID: I\n"},
        {R"({"incidentID":"I"})", "FAILED\n\n ()\nIncident ID: I\n"},
        {R"({"incidentID":"I\u001b[2J","code":"C\u009b","description":"D\nOK\u0007","type":"T"})",
         "FAILED\n\nD\\u000aOK\\u0007 (C\\u009b)\nIncident ID: I\\u001b[2J\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        api::ErrorResponse record;
        ASSERT_TRUE(json::Decode(c.body, record));
        Screen screen;
        EXPECT_EQ(aborted(screen, [&] { FailWithError(api::ServiceError(record), screen.ui); }), c.want);
    }
}

TEST(CommandHelpers, SayDetailShowsTheValueEscapedOrADash) {
    Screen screen;
    // The tab inside the value stays a tab while the escape character before it is made visible.
    SayDetail(screen.ui, "Name:", "\t\t", "evil\x1b[2J\tx");
    SayDetail(screen.ui, "ID:", "\t\t", "");
    EXPECT_EQ(screen.out.str(), "Name:\t\tevil\\u001b[2J\tx\nID:\t\t-\n");
}

TEST(CommandHelpers, FailWithUsageShowsTheTypedCommandsHelp) {
    Screen screen;
    auto c = contextFor("cluster-subnet-add", {}, screen.out);
    // The help is written to the same stream as the messages, so this also checks that it comes
    // after them.
    EXPECT_EQ(aborted(screen, [&] { FailWithUsage(c, screen.ui); }),
              "FAILED\nIncorrect Usage.\n\nHELP cluster-subnet-add\n");
}

// Input that ends without an answer off a terminal (a script, a CI job,
// < /dev/null) is told why it was cancelled and how to go ahead; an answer
// piped in still counts.
TEST(CommandHelpers, ConfirmOperation) {
    struct Case {
        const char* input;
        std::map<std::string, std::string> flags;
        bool proceeds;
        std::string after;  // what follows the question
    };
    const std::string cancelled = "FAILED\nOperation cancelled\n\n";
    // With -f set nothing is printed, not even the question. In the other cases the answer read
    // appears after the question. A blank line counts as an answer and gets the short message;
    // input that ends at once gets the long one with the advice.
    const Case cases[] = {
        {"", {{"f", "true"}}, true, ""},
        {"YES\n", {}, true, "YES\n"},
        {"y\n", {}, true, "y\n"},
        {"n\n", {}, false, "n\n" + cancelled},
        {"\n", {}, false, "\n" + cancelled},
        {"maybe\n", {}, false, "maybe\n" + cancelled},
        {"", {}, false,
         "\nFAILED\nOperation cancelled: standard input is not a terminal and gave no answer. Give -f to go ahead "
         "without the question.\n\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        Screen screen(c.input);
        auto ctx = contextFor("cluster-rm", c.flags, screen.out);
        bool proceeded = false;
        try {
            ConfirmOperation("Remove the cluster? [c1]", Force, ctx, screen.ui);
            proceeded = true;
        } catch (const pluginsdk::Abort&) {
        }
        // Whether the helper returned is recorded apart from the text, so an abort that printed
        // the right words would still fail a case that should go ahead.
        EXPECT_EQ(proceeded, c.proceeds);
        // In these cases flags is empty exactly when -f is not given, so it tells whether the
        // question must appear.
        EXPECT_EQ(screen.out.str(), c.flags.empty() ? "Remove the cluster? [c1] (Y/N)> " + c.after : "");
    }
}

TEST(CommandHelpers, RequiredFlags) {
    Screen screen;
    std::ostringstream sink;
    // The help would go to a separate sink, so the screen holds what the helpers print and nothing
    // else.
    auto c = contextFor("cluster-create", {{"workers", "0x10"}, {"zero", "0"}, {"text", "three"}, {"neg", "-2"}}, sink);
    EXPECT_EQ(GetRequiredString(Name, std::string(), c, screen.ui), "");
    EXPECT_EQ(GetRequiredString(Isolation, std::string("public"), c, screen.ui), "public");
    // "0x10" is read as hexadecimal 16 here, unlike in ReadCount, which refuses it. "0", "three"
    // and the flag that was not given all read as 0 and take the default 1, while -2 is kept.
    EXPECT_EQ(GetRequiredInt(Workers, 1, c, screen.ui), 16);
    EXPECT_EQ(GetRequiredInt(Zero, 1, c, screen.ui), 1);
    EXPECT_EQ(GetRequiredInt(Text, 1, c, screen.ui), 1);
    EXPECT_EQ(GetRequiredInt(Missing, 1, c, screen.ui), 1);
    EXPECT_EQ(GetRequiredInt(Negative, 1, c, screen.ui), -2);
    // An empty screen at this point shows that taking a default prints nothing, and it leaves the
    // next comparison with the failure text alone.
    EXPECT_EQ(screen.out.str(), "");
    EXPECT_EQ(aborted(screen, [&] { GetRequiredString(Name, std::nullopt, c, screen.ui); }),
              "FAILED\nParameter --name is required\n\n");
}

TEST(CommandHelpers, AssertConfigured) {
    testsupport::FakePluginContext context;
    Screen screen;
    context.accountID = "acc";
    AssertConfigured(context, screen.ui);
    // Checked before the second call, which writes to the same screen, so that the text compared
    // below comes from the failure alone.
    EXPECT_EQ(screen.out.str(), "");
    context.accountID = "";
    EXPECT_EQ(aborted(screen, [&] { AssertConfigured(context, screen.ui); }),
              "FAILED\nThe client is not yet configured. Run `nb login`.\n\n");
}

}  // namespace
}  // namespace commands
