// The command-line parser over arbitrary argument lists (the input split at
// NUL bytes): it always ends with a defined status and never loses or invents
// an argument when it moves flags in front.
#include <algorithm>
#include <sstream>
#include <vector>

#include "check.h"
#include "plugin/commands/cli/app.h"
#include "plugin/commands/cli/context.h"
#include "plugin/commands/cli/flag_parser.h"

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
void readAll(commands::cli::Context& c) {
    for (const char* name : {"cluster", "worker", "location", "name", "workers", "f", "force", "json", "admin", "s"}) {
        (void)c.String(name);
        (void)c.Bool(name);
        (void)c.Int(name);
    }
    c.ShowCommandHelp(c.CommandName());
}

const commands::cli::App& app() {
    static const commands::cli::App instance = [] {
        commands::cli::App a;
        a.helpName = "pelorin-service";
        a.commands = {
            {"init", "Initialize", {{"host", true}, {"insecure", false}}, readAll},
            {"clusters", "List clusters", {{"json", false}, {"s", false}}, readAll},
            {"cluster-create", "Create a cluster",
             {{"name", true}, {"location", true}, {"workers", true}, {"json", false}}, readAll},
            {"cluster-rm", "Remove a cluster", {{"cluster", true}, {"f", false}, {"force", false}}, readAll},
            {"worker-reboot", "Reboot workers", {{"cluster", true}, {"worker", true}, {"f", false}}, readAll},
            {"cluster-config", "Download the configuration", {{"cluster", true}, {"admin", false}}, readAll},
        };
        a.commandHelp = [](const std::string& name) { return "NAME:\n   " + name + "\n"; };
        return a;
    }();
    return instance;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    const std::vector<std::string> args = splitArgs(fuzzText(data, size));

    std::ostringstream out, err;
    const int status = app().Run(args, out, err);
    FUZZ_CHECK(status == 0 || status == 3, "status is 0 or 3");

    std::vector<std::string> rest(args.begin() + 1, args.end());
    std::vector<std::string> moved = commands::cli::reorderArgs(rest);
    std::sort(rest.begin(), rest.end());
    std::sort(moved.begin(), moved.end());
    FUZZ_CHECK(moved == rest, "reordering keeps every argument");

    for (const std::string& arg : args) {
        std::int64_t value = 0;
        if (commands::cli::parseIntegerWithBase(arg, value)) FUZZ_CHECK(!arg.empty(), "empty text is no number");
    }
    return 0;
}
