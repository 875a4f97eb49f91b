// The command-line parser over arbitrary argument lists (the input split at
// NUL bytes): it always ends with a defined status, and the names it leaves
// after reading flags are arguments of the list, in their order.
#include <algorithm>
#include <sstream>
#include <vector>

#include "check.h"
#include "plugin/commands/cli/app.h"
#include "plugin/commands/cli/context.h"
#include "plugin/commands/cli/flag_parser.h"
#include "plugin/commands/command.h"
#include "plugin/models/help_template.h"
#include "sdk/common/encoding/integers.h"

namespace {

std::vector<std::string> splitArgs(std::string_view input) {
    std::vector<std::string> args{"pelorin-service"};
    std::size_t start = 0;
    while (start <= input.size()) {
        const std::size_t end = std::min(input.find('\0', start), input.size());
        args.emplace_back(input.substr(start, end - start));
        start = end + 1;
    }
    return args;
}

// Reads everything a handler can read, the way handlers do.
void readAll(const commands::Command& command, commands::cli::Context& c) {
    FUZZ_CHECK(commands::FindCommand(c.CommandName()) == &command, "only catalogue commands run");
    for (const commands::cli::Flag& flag : command.flags) {
        (void)c.String(flag);
        (void)c.Bool(flag);
        (void)c.Int(flag);
    }
    c.ShowCommandHelp(c.CommandName());
}

// The parser set up with the real catalogue, as the plug-in runs it.
const commands::cli::App& app() {
    static const commands::cli::App instance = [] {
        commands::cli::App a;
        a.helpName = "pelorin-service";
        a.commands = commands::AllCommands();
        a.runCommand = readAll;
        a.commandHelp = [](const commands::Command& command) {
            FUZZ_CHECK(commands::FindCommand(command.name) == &command, "help only for catalogue commands");
            return models::CommandHelp(command);
        };
        return a;
    }();
    return instance;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    const std::vector<std::string> args = splitArgs(fuzzText(data, size));

    std::ostringstream out, err;
    const int status = app().Run(args, out, err);
    FUZZ_CHECK(status == 0 || status == 1 || status == 3, "status is 0, 1 or 3");

    if (args.size() > 1) {
        if (const commands::Command* command = commands::FindCommand(args[1])) {
            const std::vector<commands::cli::Flag> defs(command->flags.begin(), command->flags.end());
            const std::vector<std::string> rest(args.begin() + 2, args.end());
            commands::cli::ParsedFlags parsed;
            if (!commands::cli::ParseFlags(defs, rest, parsed, commands::cli::FlagPlacement::Anywhere)) {
                auto next = rest.begin();
                for (const std::string& name : parsed.positional) {
                    next = std::find(next, rest.end(), name);
                    FUZZ_CHECK(next != rest.end(), "names are arguments of the list, in their order");
                    ++next;
                }
            }
        }
    }

    for (const std::string& arg : args) {
        if (encoding::ParseInteger<std::int64_t>(arg, {.detectBase = true})) FUZZ_CHECK(!arg.empty(), "empty text is no number");
    }
    return 0;
}
