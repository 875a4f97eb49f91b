#include "plugin/commands/dispatcher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "plugin/commands/command.h"

namespace {

namespace cli = commands::cli;

// What holds for any catalogue: the host finds commands by name, so each is
// there once, and every entry can be run and found.
TEST(Catalogue, NamesAreUniqueAndSortedAndEveryCommandRuns) {
    const auto all = commands::AllCommands();
    ASSERT_FALSE(all.empty());
    for (std::size_t i = 0; i < all.size(); ++i) {
        SCOPED_TRACE(all[i]->name);
        if (i > 0) {
            EXPECT_LT(all[i - 1]->name, all[i]->name);
        }
        EXPECT_NE(all[i]->run, nullptr);
        EXPECT_EQ(commands::FindCommand(all[i]->name), all[i]);
        std::set<std::string_view> flags;
        for (const commands::cli::Flag& flag : all[i]->flags) {
            EXPECT_TRUE(flags.insert(flag.name).second) << flag.name;
            EXPECT_FALSE(flag.helpId.empty()) << flag.name;
        }
        EXPECT_FALSE(all[i]->descriptionId.empty());
    }
    EXPECT_EQ(commands::FindCommand("nosuch"), nullptr);
    EXPECT_EQ(commands::FindCommand(""), nullptr);
}

// The row's output decides where messages go, from the one parse of the
// command line.
TEST(Dispatcher, MessagesGoToStandardErrorWhenStandardOutputIsForAProgram) {
    const cli::App app = commands::CatalogueApp();
    struct Case {
        std::vector<std::string> args;
        bool want;
    };
    const Case cases[] = {
        {{"clusters", "--json"}, true},
        {{"workers", "c1", "-json"}, true},
        {{"clusters", "--json=true"}, true},
        {{"clusters", "--json=false"}, false},
        {{"clusters"}, false},
        {{"clusters", "--", "--json"}, false},
        {{"clusters", "--json", "-h"}, false},
        {{"clusters", "--json", "--bogus"}, true},
        {{"clusters", "--bogus", "--json"}, true},
        {{"clusters", "--json=true", "--bogus"}, true},
        {{"clusters", "--json=true", "-h", "--bogus"}, false},
        {{"cluster-config", "--bogus", "--json"}, false},
        {{"cluster-config", "--json"}, false},
        {{"cluster-rm", "c1", "--wait", "--json"}, true},
        {{"--json", "clusters"}, false},
        {{"nosuch", "--json"}, false},
        {{"help", "clusters", "--json"}, false},
        {{}, false},
        // cluster-token's standard output is kubectl's: its help and usage
        // errors go to standard error too, unless asked for through help.
        {{"cluster-token", "c1"}, true},
        {{"cluster-token", "-h"}, true},
        {{"cluster-token", "--bogus"}, true},
        {{"help", "cluster-token"}, false},
    };
    for (const Case& c : cases) {
        std::string line;
        for (const std::string& a : c.args) line += a + " ";
        SCOPED_TRACE(line);
        std::vector<std::string> commandLine{"kube"};
        commandLine.insert(commandLine.end(), c.args.begin(), c.args.end());
        EXPECT_EQ(commands::MessagesToStandardError(app.Parse(commandLine)), c.want);
    }
}

// A command that takes --json writes a document under it, and only those.
TEST(Catalogue, CommandsWithAJSONSwitchWriteMessagesOrJSON) {
    for (const commands::Command* command : commands::AllCommands()) {
        SCOPED_TRACE(command->name);
        const bool json = std::ranges::any_of(command->flags, [](const cli::Flag& flag) {
            return flag.name == commands::JSONFlag.name && !flag.takesValue;
        });
        EXPECT_EQ(json, command->writes == commands::Writes::MessagesOrJSON);
    }
}

}  // namespace
