/*
 * Splits arguments into flag values and positional arguments in one pass from left to right, with
 * i at the next unread one. It stops at the first faulty flag and returns its message, leaving in
 * parsed what was read before it. A repeated flag overwrites its earlier value.
 */
#include "plugin/commands/cli/flag_parser.h"

#include <algorithm>

namespace commands::cli {

namespace {

std::optional<bool> parseBoolWord(const std::string& word) {
    static const char* const yes[] = {"1", "t", "T", "TRUE", "true", "True"};
    static const char* const no[] = {"0", "f", "F", "FALSE", "false", "False"};
    for (const char* w : yes)
        if (word == w) return true;
    for (const char* w : no)
        if (word == w) return false;
    return std::nullopt;
}

}  // namespace

std::optional<std::string> ParseFlags(std::span<const Flag> defs, const std::vector<std::string>& args,
                                      ParsedFlags& parsed, FlagPlacement placement) {
    std::size_t i = 0;
    while (i < args.size()) {
        const std::string& arg = args[i];
        // A lone "-" and an empty argument are positional.
        if (arg.size() < 2 || arg[0] != '-') {
            if (placement == FlagPlacement::Leading) break;
            parsed.positional.push_back(arg);
            ++i;
            continue;
        }
        std::size_t dashes = 1;
        if (arg[1] == '-') {
            dashes = 2;
            if (arg.size() == 2) {  // "--" ends the flags
                ++i;
                break;
            }
        }
        std::string name = arg.substr(dashes);
        // "---f" leaves "-f" after two dashes and is refused here, as is "-=x".
        if (name.empty() || name[0] == '-' || name[0] == '=') return "bad flag syntax: " + arg;
        ++i;
        std::optional<std::string> value;
        // Only the first "=" splits: "--name=a=b" gives "a=b", and "--name=" an empty value that
        // still counts as given.
        if (const auto eq = name.find('='); eq != std::string::npos) {
            value = name.substr(eq + 1);
            name.resize(eq);
        }
        const auto def = std::find_if(defs.begin(), defs.end(), [&](const Flag& d) { return d.name == name; });
        if (def == defs.end()) {
            parsed.undefinedFlag = name;
            return "flag provided but not defined: -" + name;
        }
        if (!def->takesValue) {
            bool on = true;
            if (value) {
                const auto word = parseBoolWord(*value);
                if (!word) return "invalid boolean value \"" + *value + "\" for -" + name + ": parse error";
                on = *word;
            }
            parsed.values[name] = on ? "true" : "false";
            continue;
        }
        if (!value) {
            if (i >= args.size()) return "flag needs an argument: -" + name;
            // Taken whatever it looks like, so "--name -odd" stores "-odd".
            value = args[i++];
        }
        parsed.values[name] = *value;
    }
    // Adds what "--" or a Leading stop left unread; after a full pass i equals the size and
    // nothing is added.
    parsed.positional.insert(parsed.positional.end(), args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
    return std::nullopt;
}

}  // namespace commands::cli
