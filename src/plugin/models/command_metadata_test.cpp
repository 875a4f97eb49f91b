/*
 * Checks the handshake records and the help pages built from the same command table, down to the
 * blanks. The translation is shared by the whole process, so each test that reads texts installs
 * its own first and doesn't depend on the order of the tests. Three translations are used: one
 * that changes two texts, one that puts brackets around each text, and the default that returns
 * ids.
 */
#include "plugin/models/command_metadata.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "plugin/commands/command.h"
#include "plugin/models/help_template.h"

namespace {

// The English translations that differ from their ids.
std::string english(std::string_view id) {
    // Two ids are enough to show that a lookup took place: one is a label of the help page, the
    // other a flag's description. Other texts fall through to their id.
    if (id == "OPTIONS:") return "PARAMETERS:";
    if (id == "Set API version") return "Set the API version.";
    return std::string(id);
}

// Brackets make each lookup visible: a text that was never translated has none, and one translated
// twice would read "<<text>>".
std::string marked(std::string_view id) { return "<" + std::string(id) + ">"; }

// An unknown name gives a text that no layout matches, so a renamed command fails the comparison
// instead of dereferencing a null pointer.
std::string helpOf(std::string_view name) {
    const commands::Command* command = commands::FindCommand(name);
    if (command == nullptr) return "(no such command)";
    return models::CommandHelp(*command);
}

TEST(Catalogue, HandshakeListIsInNameOrder) {
    models::UseTranslation(english);
    const auto commands = models::GetPluginCommandDefinition();
    // The leading :: is needed because the local variable commands hides the namespace of the same
    // name. A difference in size stops the test, as the order of an incomplete list would prove
    // little.
    ASSERT_EQ(commands.size(), ::commands::AllCommands().size());
    // Byte order, each name once: the host finds a command by bisection.
    for (std::size_t i = 1; i < commands.size(); ++i) EXPECT_LT(commands[i - 1].Name, commands[i].Name) << i;
}

TEST(Catalogue, CommandRecords) {
    models::UseTranslation(english);
    const auto commands = models::GetPluginCommandDefinition();
    const auto named = [&commands](std::string_view name) {
        const auto found = std::find_if(commands.begin(), commands.end(), [&](const auto& c) { return c.Name == name; });
        // The pointer leads into the local vector, so it's valid only while that vector lives and
        // isn't changed. A missing name gives null, which is why each lookup is asserted before
        // it's dereferenced.
        return found == commands.end() ? nullptr : &*found;
    };
    ASSERT_NE(named("api"), nullptr);
    const pluginsdk::Command& api = *named("api");
    EXPECT_EQ(api.Namespace, "pel");
    EXPECT_EQ(api.Alias, "");
    EXPECT_EQ(api.Description, "View or set the service API endpoint");
    // The size is asserted, not just expected, because the lines below index the flags and would
    // read past the end of a shorter list.
    ASSERT_EQ(api.Flags.size(), 2u);
    EXPECT_EQ(api.Flags[0].Name, "skip-ssl-validation");
    EXPECT_FALSE(api.Flags[0].HasValue);
    EXPECT_EQ(api.Flags[1].Name, "api-version");
    // The id in the command table is "Set API version"; the longer wording with "the" and a full
    // stop appears only if the record went through the installed translation.
    EXPECT_EQ(api.Flags[1].Description, "Set the API version.");
    EXPECT_TRUE(api.Flags[1].HasValue);
    EXPECT_EQ(api.FullName(), "pel api");
    EXPECT_EQ(api.FullNames(), std::vector<std::string>{"pel api"});

    // The merge switches belong to cluster-config and, after a wait, to
    // cluster-create.
    for (const auto& c : commands) {
        for (const auto& flag : c.Flags) {
            // The kubeconfig flag is left out of this list on purpose: cluster-rm has it too, to
            // name the file it removes entries from.
            if (flag.Name == "merge" || flag.Name == "overwrite-existing" || flag.Name == "auth" ||
                flag.Name == "context" || flag.Name == "no-switch") {
                EXPECT_TRUE(c.Name == "cluster-config" || c.Name == "cluster-create") << c.Name;
            }
        }
    }
    ASSERT_NE(named("cluster-config"), nullptr);
    const pluginsdk::Command& clusterConfig = *named("cluster-config");
    // The flags are checked by position because their order in the record is also the order in
    // which the help page prints them.
    ASSERT_EQ(clusterConfig.Flags.size(), 6u);
    EXPECT_EQ(clusterConfig.Flags[0].Name, "merge");
    EXPECT_FALSE(clusterConfig.Flags[0].HasValue);
    EXPECT_EQ(clusterConfig.Flags[0].Description,
              "Merge the configuration into your kubeconfig file and make it the current context");
    EXPECT_EQ(clusterConfig.Flags[1].Name, "overwrite-existing");
    EXPECT_FALSE(clusterConfig.Flags[1].HasValue);
    EXPECT_EQ(clusterConfig.Flags[2].Name, "auth");
    EXPECT_TRUE(clusterConfig.Flags[2].HasValue);
    EXPECT_EQ(clusterConfig.Flags[3].Name, "context");
    EXPECT_EQ(clusterConfig.Flags[4].Name, "kubeconfig");
    EXPECT_EQ(clusterConfig.Flags[5].Name, "no-switch");
    EXPECT_FALSE(clusterConfig.Flags[5].HasValue);
    ASSERT_NE(named("worker-rm"), nullptr);
    EXPECT_EQ(named("worker-rm")->Usage,
              "nb pel worker-rm <cluster name or id> [worker1 worker2 ..].  If you don't type in a list of worker ids "
              "all the workers will be deleted.");
}

TEST(Catalogue, JsonSwitchIsTheLastFlagOfTheCommandsThatShowServiceData) {
    models::UseTranslation(english);
    // Both lists are in the byte order of the records, since the loop below appends in that order
    // and whole vectors are compared. "cluster-wait" comes before "clusters" because "-" sorts
    // before "s".
    const std::vector<std::string> want = {"cluster-get",   "cluster-wait", "clusters", "datacenters",
                                           "machine-types", "subnets",      "vlans",    "worker-get",
                                           "workers"};
    // The commands that change a cluster print it as JSON once they have
    // waited for the change.
    const std::vector<std::string> wantWithWait = {"cluster-create", "cluster-rm",    "worker-add",
                                                   "worker-reboot",  "worker-reload", "worker-rm"};
    std::vector<std::string> withJson, withWait;
    for (const pluginsdk::Command& command : models::GetPluginCommandDefinition()) {
        // A command counts as waiting when it has a flag named wait. cluster-wait has no such
        // flag, so it's collected in withJson despite its name.
        const bool waits = std::ranges::any_of(command.Flags, [](const auto& flag) { return flag.Name == "wait"; });
        for (std::size_t i = 0; i < command.Flags.size(); ++i) {
            if (command.Flags[i].Name != "json") continue;
            SCOPED_TRACE(command.Name);
            (waits ? withWait : withJson).push_back(command.Name);
            // Only the output format flags follow it, on the commands that
            // show service records.
            std::vector<std::string> after;
            // Gathers the names behind json. For clusters that gives output, o and no-headers; for
            // cluster-rm, where json is the last flag, the list stays empty.
            for (std::size_t k = i + 1; k < command.Flags.size(); ++k) after.push_back(command.Flags[k].Name);
            if (!after.empty()) {
                EXPECT_EQ(after, (std::vector<std::string>{"output", "o", "no-headers"}));
            }
            // Both directions are checked at once: the format flags must be there on commands that
            // neither take --wait nor are cluster-wait, and must be absent on the others. For
            // clusters both sides are true, for cluster-rm and cluster-wait both are false.
            EXPECT_EQ(!after.empty(), !waits && command.Name != "cluster-wait");
            EXPECT_FALSE(command.Flags[i].HasValue);
            EXPECT_EQ(command.Flags[i].Description, waits ? "With --wait, print the cluster as JSON once it has settled"
                                                           : "Print the result as JSON");
        }
    }
    // Comparing the whole lists catches a command that lost its json flag as well as one that
    // gained it without being listed here. Such a change has to be made in the matching list too.
    EXPECT_EQ(withJson, want);
    EXPECT_EQ(withWait, wantWithWait);
}

TEST(Catalogue, FullNamesIncludeAnAliasWhenThereIsOne) {
    // The third field is the alias. It yields a second full name with the same namespace, after
    // the one built from the command's own name.
    pluginsdk::Command command{"pel", "cluster-rm", "crm", "", "", {}};
    EXPECT_EQ(command.FullNames(), (std::vector<std::string>{"pel cluster-rm", "pel crm"}));
    // The blanks around the name are trimmed from the full name, so " x " becomes "x".
    pluginsdk::Command bare{"", " x ", "", "", "", {}};
    EXPECT_EQ(bare.FullName(), "x");
}

TEST(Catalogue, TranslatesEveryTextOnceAndNothingElse) {
    models::UseTranslation(marked);
    const auto commands = models::GetPluginCommandDefinition();
    // Index 4 holds because exactly four names sort before this one: api, cluster-config,
    // cluster-create and cluster-get. A new command that sorts earlier moves it, and the name
    // check below then fails first.
    const auto& rm = commands[4];
    EXPECT_EQ(rm.Name, "cluster-rm");
    // Name and usage carry no brackets: they're typed by the user and must stay the same in every
    // language.
    EXPECT_EQ(rm.Usage, "nb pel cluster-rm <name or id>");
    EXPECT_EQ(rm.Description, "<Delete a cluster>");
    EXPECT_EQ(rm.Flags[0].Name, "f");
    EXPECT_EQ(rm.Flags[0].Description, "<Force cluster removal, no user prompt>");
    EXPECT_EQ(models::Namespaces().at(0).Name, "pel");
    EXPECT_EQ(models::Namespaces().at(0).Description, "<Plug-in for the Korvane Nubira Pelorin Service>");
    // The labels, the description and the flag texts have one pair of brackets each, while the
    // names column has none. The widest name, "--kubeconfig value", has 18 characters, so the
    // texts start 20 characters after the start of the names.
    EXPECT_EQ(helpOf("cluster-rm"),
              "<NAME:>\n"
              "    cluster-rm - <Delete a cluster>\n"
              "\n"
              "    <USAGE:>\n"
              "       nb pel cluster-rm <name or id>\n"
              "    \n"
              "    <OPTIONS:>\n"
              "       -f                  <Force cluster removal, no user prompt>\n"
              "       --wait              <Wait until the change has settled>\n"
              "       --timeout value     <How long to wait at most, such as 90s, 45m or 1h30m (default 60m)>\n"
              "       --kubeconfig value  <The kubeconfig file to remove the cluster's entries from instead of the one "
              "kubectl uses>\n"
              "       --json              <With --wait, print the cluster as JSON once it has settled>\n"
              "    \n");
}

TEST(CommandHelp, EnglishLayouts) {
    models::UseTranslation(english);
    // A command without flags ends after the usage block: the options label is left out, but the
    // line of four blanks is still printed.
    EXPECT_EQ(helpOf("cluster-subnet-add"),
              "NAME:\n"
              "    cluster-subnet-add - Make an existing subnets in a provided Tavrix account available to a cluster\n"
              "\n"
              "    USAGE:\n"
              "       nubira pel cluster-subnet-add <cluster name or id> <subnet id>\n"
              "    \n");
    // The label reads PARAMETERS: because the english translation replaces OPTIONS:. "--output
    // value" is the widest name with 14 characters, so "--json" with 6 is followed by 10 blanks.
    EXPECT_EQ(helpOf("clusters"),
              "NAME:\n"
              "    clusters - View details for all clusters\n"
              "\n"
              "    USAGE:\n"
              "       nb pel clusters\n"
              "    \n"
              "    PARAMETERS:\n"
              "       --json          Print the result as JSON\n"
              "       --output value  Output format: table (the default), wide, json, yaml or name\n"
              "       -o value        Output format: table (the default), wide, json, yaml or name\n"
              "       --no-headers    With the table or wide format, print the rows without the header line\n"
              "    \n");
    // The same page as in the bracket test, now with plain texts. The column width comes from the
    // names alone, so translating the descriptions doesn't move it.
    EXPECT_EQ(helpOf("cluster-rm"),
              "NAME:\n"
              "    cluster-rm - Delete a cluster\n"
              "\n"
              "    USAGE:\n"
              "       nb pel cluster-rm <name or id>\n"
              "    \n"
              "    PARAMETERS:\n"
              "       -f                  Force cluster removal, no user prompt\n"
              "       --wait              Wait until the change has settled\n"
              "       --timeout value     How long to wait at most, such as 90s, 45m or 1h30m (default 60m)\n"
              "       --kubeconfig value  The kubeconfig file to remove the cluster's entries from instead of the one "
              "kubectl uses\n"
              "       --json              With --wait, print the cluster as JSON once it has settled\n"
              "    \n");
    // Several names share the greatest width of 20 characters, among them "--private-vlan value"
    // and "--overwrite-existing", a switch without a value. Each of them is followed by the
    // minimum of two blanks.
    EXPECT_EQ(helpOf("cluster-create"),
              "NAME:\n"
              "    cluster-create - Create a cluster\n"
              "\n"
              "    USAGE:\n"
              "       nb pel cluster-create --datacenter <dc> --name <name>\n"
              "    \n"
              "    PARAMETERS:\n"
              "       --name value          Cluster name\n"
              "       --datacenter value    Data center name\n"
              "       --public-vlan value   Public VLAN name\n"
              "       --private-vlan value  Private VLAN name\n"
              "       --workers value       Number of cluster worker nodes\n"
              "       --machine-type value  Machine type of the workers\n"
              "       --isolation value     Isolation type: private or public\n"
              "       --wait                Wait until the change has settled\n"
              "       --timeout value       How long to wait at most, such as 90s, 45m or 1h30m (default 60m)\n"
              "       --merge               With --wait, merge the cluster's configuration into your kubeconfig file "
              "once it is ready\n"
              "       --overwrite-existing  With --merge, replace entries of the same name that were not merged from "
              "this cluster\n"
              "       --auth value          How kubectl signs in: exec (runs nb pel cluster-token, renewed by itself; "
              "the default with --merge) or token (the token as downloaded, until it expires)\n"
              "       --context value       With --merge, the name of the context and of the cluster entry it uses "
              "(default: the cluster's)\n"
              "       --kubeconfig value    With --merge, the kubeconfig file to merge into instead of the one kubectl "
              "uses\n"
              "       --no-switch           With --merge, leave the current context as it is\n"
              "       --json                With --wait, print the cluster as JSON once it has settled\n"
              "    \n");
    // The width is worked out for each command on its own: here "--timeout value" with 15
    // characters is the widest, so "-f" gets 15 blanks instead of the 18 it has for cluster-rm.
    EXPECT_EQ(helpOf("worker-reboot"),
              "NAME:\n"
              "    worker-reboot - Reboot worker node for a cluster\n"
              "\n"
              "    USAGE:\n"
              "       nb pel worker-reboot <cluster name or id> [worker1 worker2 ..]\n"
              "    \n"
              "    PARAMETERS:\n"
              "       -f               Force worker reboot, no user prompt\n"
              "       --hard           Perform a hard reboot\n"
              "       --wait           Wait until the change has settled\n"
              "       --timeout value  How long to wait at most, such as 90s, 45m or 1h30m (default 60m)\n"
              "       --json           With --wait, print the cluster as JSON once it has settled\n"
              "    \n");
}

TEST(CommandHelp, NamesColumnIsMeasuredInCodePoints) {
    // Without an argument the default Untranslated is installed, so the label below is OPTIONS:
    // again and not PARAMETERS:.
    models::UseTranslation();
    // The first flag name has three characters in five bytes of UTF-8. With its dashes it counts
    // as 5 characters, against 4 for "--ab".
    const commands::Command command{"x", "nb pel x", "X", {{"\xc3\xa9t\xc3\xa9", false, "summer"}, {"ab", false, "two"}},
                                    nullptr};
    // The names are followed by two and three blanks, so both texts start in the same column.
    // Counted in bytes, the first name would be 7 wide and "--ab" would get five blanks, which
    // puts its text too far to the right.
    EXPECT_EQ(models::CommandHelp(command),
              "NAME:\n    x - X\n\n    USAGE:\n       nb pel x\n    \n    OPTIONS:\n"
              "       --\xc3\xa9t\xc3\xa9  summer\n"
              "       --ab   two\n"
              "    \n");
}

}  // namespace
