// Typos of command and flag names against the real catalogue: the existing
// message and status stay, and the nearest names follow when any is close.

#include "plugin/commands/cli/suggestions.h"

#include <gtest/gtest.h>

#include <sstream>

#include "plugin/commands/dispatcher.h"
#include "plugin/i18n/i18n.h"
#include "plugin/i18n/detection/system_locale_detector.h"

namespace commands::cli {
namespace {

struct Typed {
    int status;
    std::string out, err;
};

Typed runCatalogue(std::vector<std::string> args) {
    i18n::Init("en_US", i18n::SystemLocaleDetector());
    const App app = CatalogueApp();
    args.insert(args.begin(), "kube");
    std::ostringstream out, err;
    const int status = app.Execute(app.Parse(args), out, err);
    return {status, out.str(), err.str()};
}

TEST(Suggestions, AnUnknownCommandIsFollowedByTheNearestCommands) {
    struct Case {
        std::vector<std::string> args;
        std::string wantErr;
    };
    const Case cases[] = {
        {{"clsuters"}, "No help topic for 'clsuters'\nDid you mean this?\n   nb pel clusters\n"},
        {{"Clusters"}, "No help topic for 'Clusters'\nDid you mean this?\n   nb pel clusters\n"},
        {{"wokers", "c1"}, "No help topic for 'wokers'\nDid you mean this?\n   nb pel workers\n"},
        {{"data-centers"}, "No help topic for 'data-centers'\nDid you mean this?\n   nb pel datacenters\n"},
        {{"machine-type", "dal10"}, "No help topic for 'machine-type'\nDid you mean this?\n   nb pel machine-types\n"},
        {{"hlep"}, "No help topic for 'hlep'\nDid you mean this?\n   nb pel help\n"},
        {{"help", "cluster-gte"}, "No help topic for 'cluster-gte'\nDid you mean this?\n   nb pel cluster-get\n"},
        // A start of several names: the three nearest, nearest first.
        {{"cluster"},
         "No help topic for 'cluster'\nDid you mean one of these?\n   nb pel clusters\n   nb pel cluster-rm\n"
         "   nb pel cluster-get\n"},
        {{"worker-rebot", "c1", "w1"},
         "No help topic for 'worker-rebot'\nDid you mean this?\n   nb pel worker-reboot\n"},
        // What was begun comes before what is fewer edits away.
        {{"worker-re"},
         "No help topic for 'worker-re'\nDid you mean one of these?\n   nb pel worker-reboot\n   nb pel worker-reload\n"
         "   nb pel worker-rm\n"},
        // Nothing close: the message alone.
        {{"deploy"}, "No help topic for 'deploy'\n"},
        {{"ls"}, "No help topic for 'ls'\n"},
        {{""}, "No help topic for ''\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0]);
        const Typed typed = runCatalogue(c.args);
        EXPECT_EQ(typed.status, 3);
        EXPECT_EQ(typed.out, "");
        EXPECT_EQ(typed.err, c.wantErr);
    }
}

TEST(Suggestions, AnUndefinedFlagIsFollowedByTheNearestFlagWithItsDashes) {
    struct Case {
        std::vector<std::string> args;
        std::string wantFirstLines;  // up to the empty line before the help
    };
    const Case cases[] = {
        {{"clusters", "--jsn"}, "Incorrect Usage: flag provided but not defined: -jsn\nDid you mean --json?\n"},
        {{"clusters", "-JSON"}, "Incorrect Usage: flag provided but not defined: -JSON\nDid you mean --json?\n"},
        {{"cluster-create", "--name", "dev", "--data-center", "dal10"},
         "Incorrect Usage: flag provided but not defined: -data-center\nDid you mean --datacenter?\n"},
        {{"cluster-create", "--worker=3"}, "Incorrect Usage: flag provided but not defined: -worker\nDid you mean --workers?\n"},
        {{"cluster-config", "c1", "--merg"}, "Incorrect Usage: flag provided but not defined: -merg\nDid you mean --merge?\n"},
        {{"worker-reboot", "c1", "w1", "--hrad"}, "Incorrect Usage: flag provided but not defined: -hrad\nDid you mean --hard?\n"},
        {{"cluster-rm", "c1", "-F"}, "Incorrect Usage: flag provided but not defined: -F\nDid you mean -f?\n"},
        {{"cluster-rm", "c1", "--hepl"}, "Incorrect Usage: flag provided but not defined: -hepl\nDid you mean --help?\n"},
        // Nothing close: the message alone, as before.
        {{"clusters", "--bogus"}, "Incorrect Usage: flag provided but not defined: -bogus\n"},
        {{"cluster-rm", "c1", "-x"}, "Incorrect Usage: flag provided but not defined: -x\n"},
        {{"cluster-rm", "c1", "--force"}, "Incorrect Usage: flag provided but not defined: -force\n"},
        // Other flag errors name no flag to suggest.
        {{"cluster-create", "--name"}, "Incorrect Usage: flag needs an argument: -name\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back());
        const Typed typed = runCatalogue(c.args);
        EXPECT_EQ(typed.status, 1);
        EXPECT_EQ(typed.err, "");
        const std::size_t help = typed.out.find("\n\nNAME:\n");
        ASSERT_NE(help, std::string::npos) << typed.out;
        EXPECT_EQ(typed.out.substr(0, help + 1), c.wantFirstLines);
    }
}

TEST(NearestNames, CloseByEditsOrByTheirStart) {
    const std::string_view names[] = {"alpha", "alpine", "beta", "gamma-ray", "gamma", "gamma-xyz"};
    struct Case {
        std::string_view typed;
        std::size_t most;
        std::vector<std::string_view> want;
    };
    const Case cases[] = {
        {"alpah", 3, {"alpha"}},               // two letters swapped: one edit
        {"ALPHA", 3, {"alpha"}},               // letter case does not count
        {"alp", 3, {"alpha", "alpine"}},       // the start of two, in the order given
        {"alp", 1, {"alpha"}},                 // at most one
        {"al", 3, {}},                         // too short a start
        {"gamma-rays", 3, {"gamma-ray", "gamma"}},  // nearest first; gamma starts what was typed
        {"gam", 3, {"gamma", "gamma-ray", "gamma-xyz"}},  // begun: before the others, nearest first
        {"gamma-rax", 3, {"gamma-ray", "gamma"}},  // gamma-xyz: three edits, two more than the nearest
        {"bet", 3, {"beta"}},
        {"delta", 3, {}},                      // two edits in five letters: not close
        {"", 3, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(NearestNames(c.typed, names, c.most), c.want);
    }
}

}  // namespace
}  // namespace commands::cli
