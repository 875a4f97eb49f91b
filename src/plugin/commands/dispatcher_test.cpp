#include "plugin/commands/dispatcher.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "plugin/models/command_metadata.h"

namespace {

// A command added to the catalogue without a handler, or carried by a
// handler without a catalogue entry, would be unreachable or unusable.
TEST(Dispatcher, EveryCatalogueEntryHasOneHandlerAndEveryHandlerAnEntry) {
    models::BuildCatalogue();
    const std::vector<std::string_view> handled = commands::HandledCommands();
    for (const models::CLICommand& entry : models::CLICommands()) {
        SCOPED_TRACE(entry.Name);
        EXPECT_EQ(std::count(handled.begin(), handled.end(), entry.Name), 1);
        EXPECT_NE(commands::HandlerFor(entry.Name), nullptr);
    }
    for (std::string_view name : handled) EXPECT_NE(models::FindCommand(name), nullptr) << name;
    EXPECT_EQ(handled.size(), models::CLICommands().size());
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
        {{"cluster-rm", "--bogus", "--json"}, false},
        {{"cluster-rm", "--json"}, false},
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
