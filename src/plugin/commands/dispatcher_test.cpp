#include "plugin/commands/dispatcher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string_view>
#include <vector>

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
        // A format other than table puts the records alone on standard
        // output; an unknown one leaves it empty.
        {{"clusters", "-o", "name"}, true},
        {{"workers", "c1", "--output=wide"}, true},
        {{"clusters", "-o", "table"}, false},
        {{"clusters", "--output", "table", "--no-headers"}, false},
        {{"clusters", "-o", "xml"}, true},
        {{"clusters", "-o", "name", "-h"}, false},
        {{"clusters", "--bogus", "-o", "yaml"}, true},
        {{"clusters", "--bogus", "--output=json"}, true},
        {{"clusters", "--bogus", "-o", "table"}, false},
        {{"clusters", "--bogus", "-o"}, true},
        {{"clusters", "--bogus", "--", "-o", "name"}, false},
        {{"cluster-create", "-o", "name"}, false},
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
        EXPECT_EQ(json, command->writes == commands::Writes::MessagesOrJSON ||
                            command->writes == commands::Writes::RecordsInFormat);
    }
}

// The commands that show service records take the output flags right after
// --json, and only they do: the runner reads them for exactly those rows.
TEST(Catalogue, CommandsThatShowRecordsTakeTheOutputFlags) {
    for (const commands::Command* command : commands::AllCommands()) {
        SCOPED_TRACE(command->name);
        std::vector<std::string_view> names;
        for (const cli::Flag& flag : command->flags) names.push_back(flag.name);
        const std::vector<std::string_view> outputFlags = {commands::JSONFlag.name, commands::OutputFlag.name,
                                                           commands::OutputShortFlag.name,
                                                           commands::NoHeadersFlag.name};
        const bool takesThem = std::ranges::search(names, outputFlags).begin() != names.end();
        EXPECT_EQ(takesThem, command->writes == commands::Writes::RecordsInFormat);
        EXPECT_EQ(std::ranges::count(names, commands::OutputFlag.name), takesThem ? 1 : 0);
    }
}

}  // namespace
