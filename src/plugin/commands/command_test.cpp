// What holds for every command of the catalogue, in process.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "plugin/commands/command.h"
#include "plugin/commands/dispatcher.h"
#include "support/command_harness.h"

namespace commands {
namespace {

using testing::HasSubstr;
using testsupport::CommandHarness;

// Commands that work before a login: the endpoint commands, init, and
// cluster-token, which has its own message for kubectl.
const std::set<std::string_view> WorkWithoutLogin = {"api", "init", "cluster-token"};

// Up to three of the arguments, as many as the command takes: more are a
// usage error before anything else is looked at.
std::vector<std::string> argumentsFor(const Command& command, std::vector<std::string> args) {
    args.resize(std::min<std::size_t>(args.size(), command.arguments.most));
    args.insert(args.begin(), std::string(command.name));
    return args;
}

TEST(EveryCommand, NeedsALoginAndSendsNothingWithout) {
    for (const Command* command : AllCommands()) {
        if (WorkWithoutLogin.contains(command->name)) continue;
        SCOPED_TRACE(command->name);
        CommandHarness h;
        h.context.accountID = "";
        const auto run = h.Run(argumentsFor(*command, {"c1", "w1", "w2"}));
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.messages, "FAILED\nThe client is not yet configured. Run `nb login`.\n\n\n");
        EXPECT_TRUE(h.http.Requests().empty());
    }
}

// Flags the host passes on that init accepts and does not use.
const std::map<std::string_view, std::set<std::string_view>> AcceptedUnused = {{"init", {"cluster", "u", "p"}}};

// Every declared flag is read by its command (reading one it does not
// declare fails an assertion). Each command runs with all its flags given
// and one or two arguments (as many as it takes); every request fails.
TEST(EveryCommand, ReadsTheFlagsItDeclares) {
    for (const Command* command : AllCommands()) {
        SCOPED_TRACE(command->name);
        std::set<std::string> read;
        for (const std::vector<std::string>& positional : {std::vector<std::string>{"c1"}, {"c1", "w1"}}) {
            std::vector<std::string> args = argumentsFor(*command, positional);
            for (const cli::Flag& flag : command->flags) {
                args.push_back("--" + std::string(flag.name));
                // A count is refused unless it is a number, before any other flag is read.
                if (flag.takesValue) args.push_back(flag.name == "workers" ? "2" : "1h");
            }
            CommandHarness h;
            h.http.FailUnstubbedRequests();
            h.Run(args, "y\n");
            for (const std::string& name : h.flagsRead) read.insert(name);
        }
        std::set<std::string_view> want;
        for (const cli::Flag& flag : command->flags) {
            if (!AcceptedUnused.contains(command->name) || !AcceptedUnused.at(command->name).contains(flag.name)) {
                want.insert(flag.name);
            }
        }
        for (std::string_view name : want) EXPECT_TRUE(read.contains(std::string(name))) << "never read: --" << name;
    }
}

}  // namespace
}  // namespace commands
