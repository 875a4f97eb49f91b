/*
 * Splits a command's arguments into named flags and positional words in one pass from left to
 * right, stopping with an error at the first argument that does not fit.
 */
#include "command_line.h"

namespace nb {

std::string CommandLine::Flag(const std::string& name) const {
    auto it = flags.find(name);
    return it == flags.end() ? std::string() : it->second;
}

std::expected<CommandLine, std::string> ParseCommandLine(const std::vector<std::string>& args,
                                                         const std::set<std::string>& valued,
                                                         const std::set<std::string>& switches) {
    CommandLine line;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg.size() < 2 || arg[0] != '-') {
            line.positional.push_back(arg);
            continue;
        }
        std::string name = arg.substr(arg.starts_with("--") ? 2 : 1);
        std::string value;
        bool inlineValue = false;
        // Splits at the first equals sign, so "--apikey=a=b" gives the value "a=b".
        if (size_t eq = name.find('='); eq != std::string::npos) {
            value = name.substr(eq + 1);
            name = name.substr(0, eq);
            inlineValue = true;
        }
        // A switch written with "=value" does not match here and is refused as unknown, unless the
        // name also takes a value.
        if (switches.contains(name) && !inlineValue) {
            line.flags[name] = "true";
        } else if (valued.contains(name)) {
            if (!inlineValue) {
                if (i + 1 >= args.size()) return std::unexpected("Incorrect usage: flag -" + name + " needs a value");
                // The next argument is taken whatever it looks like, even with a leading dash.
                value = args[++i];
            }
            line.flags[name] = value;
        } else {
            return std::unexpected("Incorrect usage: unknown flag " + arg);
        }
    }
    return line;
}

}  // namespace nb
