#include "plugin/commands/dispatcher.h"

#include <gtest/gtest.h>

#include <set>

#include "plugin/commands/command.h"
#include "plugin/models/command_metadata.h"

namespace {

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

TEST(Dispatcher, JSONRequestedOnlyWhenTheCommandWouldRunWithTheSwitch) {
    models::BuildCatalogue();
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
        {{"cluster-config", "--bogus", "--json"}, false},
        {{"cluster-config", "--json"}, false},
        {{"cluster-rm", "c1", "--wait", "--json"}, true},
        {{"--json", "clusters"}, false},
        {{"nosuch", "--json"}, false},
        {{}, false},
    };
    for (const Case& c : cases) {
        std::string line;
        for (const std::string& a : c.args) line += a + " ";
        SCOPED_TRACE(line);
        EXPECT_EQ(commands::JSONRequested(c.args), c.want);
    }
}

}  // namespace
