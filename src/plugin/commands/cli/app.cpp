/*
 * Turns one command line into an Invocation, then carries it out. Parse reads the global flags in
 * front, resolves the command's name and reads that command's own flags and arguments, writing
 * nothing; Execute prints or runs according to the kind Parse chose. Because the two steps meet
 * only in the Invocation, a caller can question it, through SwitchGiven for instance, before any
 * output appears. The App's commands, commandHelp and runCommand must be filled in first, since
 * calling an empty std::function throws.
 */
#include "plugin/commands/cli/app.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "plugin/commands/cli/suggestions.h"
#include "plugin/commands/command.h"
#include "plugin/i18n/i18n.h"
#include "sdk/common/encoding/control_characters.h"
#include "sdk/common/encoding/utf8.h"
#include "sdk/nubira/terminal/color.h"

namespace commands::cli {

namespace {

constexpr const char* HelpCommandUsage = "Shows a list of commands or help for one command";

// Lines of "cell<TAB>text" with the cells filled to two columns past the
// widest one.
std::string alignedBlock(const std::vector<std::pair<std::string, std::string>>& rows) {
    std::size_t width = 0;
    for (const auto& row : rows) width = std::max(width, encoding::CountUtf8Characters(row.first));
    std::string out;
    for (const auto& row : rows) {
        out += row.first;
        // Cannot wrap below zero: width is the largest of these same counts. With cells of 13 and
        // 16 characters, width is 16 and they get 5 and 2 spaces.
        out.append(width + 2 - encoding::CountUtf8Characters(row.first), ' ');
        out += row.second;
        out += '\n';
    }
    return out;
}

// ParseFlags matches names exactly and stores a value under the name typed, so the long and short
// spellings are separate entries and Parse has to test both.
constexpr Flag AppFlags[] = {{"help", false}, {"h", false}, {"version", false}, {"v", false}};

// Comparing with "true" is enough because ParseFlags rewrites accepted words: "-f=T" is stored as
// "true". A switch that is absent and one set to false look alike here.
bool isSet(const ParsedFlags& parsed, std::string_view name) {
    const auto it = parsed.values.find(std::string(name));
    return it != parsed.values.end() && it->second == "true";
}

// Parse tests these words before it searches the catalogue, so a command with either name could
// not be reached.
bool isHelpTopic(const std::string& name) { return name == "help" || name == "h"; }

// A command's flags, with the help switches every command has.
std::optional<std::string> parseCommandFlags(const Command& command, const std::vector<std::string>& args,
                                             ParsedFlags& parsed) {
    std::vector<Flag> defs(command.flags.begin(), command.flags.end());
    // Appended after the command's own flags; ParseFlags takes the first match, so a command's own
    // definition of "help" or "h" would win.
    defs.push_back({"help", false});
    defs.push_back({"h", false});
    return ParseFlags(defs, args, parsed, FlagPlacement::Anywhere);
}

// The commands nearest to a name that is none, as the user would type them.
std::vector<std::string> nearestCommands(std::span<const Command* const> commands, std::string_view typed) {
    std::vector<std::string_view> names;
    for (const Command* command : commands) names.push_back(command->name);
    // Handled by Parse rather than listed in commands, so it has to be added to the candidates by
    // hand.
    names.push_back("help");
    std::vector<std::string> nearest;
    for (std::string_view name : NearestNames(typed, names, 3)) nearest.push_back("nb pel " + std::string(name));
    return nearest;
}

// The command's flag nearest to one it does not define, with its dashes.
std::vector<std::string> nearestFlag(const Command& command, std::string_view typed) {
    std::vector<std::string_view> names;
    for (const Flag& flag : command.flags) names.push_back(flag.name);
    names.push_back("help");
    std::vector<std::string> nearest;
    for (std::string_view name : NearestNames(typed, names, 1)) {
        // "f" becomes "-f" and "hard" becomes "--hard"; ParseFlags accepts either number of dashes
        // for both.
        nearest.push_back((name.size() == 1 ? "-" : "--") + std::string(name));
    }
    return nearest;
}

// Why the positional arguments are more than the command takes, or nothing.
// Words the command would not read are refused rather than dropped:
// "clusters prod" reads like a filter and "cluster-rm a b c" like three
// removals. Too few are the command's own business.
std::optional<std::string> extraArguments(const Command& command, const std::vector<std::string>& positional) {
    const std::uint8_t most = command.arguments.most;
    // AnyNumber is a marker, not a count, so it is tested before the size is compared with it.
    if (most == AnyNumber || positional.size() <= most) return std::nullopt;
    std::string given;
    for (const std::string& argument : positional) {
        // The quotes show where each argument ends: the two arguments "a b" and "c" come out as 'a
        // b' 'c'.
        given += (given.empty() ? "'" : " '") + encoding::EscapeControlCharacters(argument) + "'";
    }
    if (most == 0) {
        return i18n::T("too many arguments for {{.Command}}, which takes none: {{.Arguments}}",
                       {{"Command", std::string(command.name)}, {"Arguments", given}});
    }
    return i18n::T("too many arguments for {{.Command}}, which takes at most {{.Count}}: {{.Arguments}}",
                   {{"Command", std::string(command.name)}, {"Count", std::to_string(most)}, {"Arguments", given}});
}

}  // namespace

bool Invocation::SwitchGiven(std::string_view switchName) const {
    // Null for the kinds that concern no known command, such as GeneralHelp and UnknownTopic.
    if (!command) return false;
    // A flag that takes a value is no switch, so asking for one gives false even when it was
    // typed.
    const bool declared = std::any_of(command->flags.begin(), command->flags.end(), [&](const Flag& flag) {
        return flag.name == switchName && !flag.takesValue;
    });
    if (!declared) return false;
    switch (kind) {
        case Kind::Run:
            return isSet(parsed, switchName);
        case Kind::CommandUsage: {
            // The parser stops at the faulty flag; the switch may stand after it.
            for (const std::string& arg : commandArgs) {
                // What follows "--" is an argument, so "-- -f" does not turn f on.
                if (arg == "--") break;
                // Finds the bare spelling on either side of the faulty flag, which parsed alone
                // could not do.
                if (arg == "-" + std::string(switchName) || arg == "--" + std::string(switchName)) return true;
            }
            // Covers a spelling with a value, such as "-f=T", which the exact comparison above
            // misses. It works only for a switch read before the fault, and a help switch read
            // there makes the answer false.
            return isSet(parsed, switchName) && !isSet(parsed, "help") && !isSet(parsed, "h");
        }
        // HelpTopic and CommandHelp do have a command, but only its help is printed.
        default:
            return false;
    }
}

std::string App::GeneralHelp() const {
    std::string out = "NAME:\n   " + name + " - " + description + "\n\n";
    out += "USAGE:\n   " + helpName + " [global options] command [command options] [arguments...]\n\n";
    out += "VERSION:\n   " + version + "\n\n";
    out += "COMMANDS:\n";
    std::vector<std::pair<std::string, std::string>> rows;
    // The indentation is part of the cell, so alignedBlock counts it for these rows and the help
    // row alike and the usage column stays straight.
    for (const Command* c : commands) rows.emplace_back("     " + std::string(c->name), std::string(c->usage));
    rows.emplace_back("     help, h", HelpCommandUsage);
    out += alignedBlock(rows);
    out += "\nGLOBAL OPTIONS:\n";
    out += alignedBlock({{"   --help, -h", "show help"}, {"   --version, -v", "print the version"}});
    return out;
}

// The first matching case decides, so the order of the tests is behaviour: a faulty global flag
// beats help, and "-v -h" gives the general help rather than the version.
Invocation App::Parse(const std::vector<std::string>& args) const {
    using Kind = Invocation::Kind;
    Invocation invocation;
    // The guard keeps begin() + 1 from running past the end of an empty list.
    const std::vector<std::string> rest(args.begin() + (args.empty() ? 0 : 1), args.end());
    ParsedFlags global;
    // Leading stops at the command's name, so in "cluster-rm -f" the "-f" is left for the
    // command's own pass.
    if (auto error = ParseFlags(AppFlags, rest, global, FlagPlacement::Leading)) {
        invocation.kind = Kind::GlobalUsage;
        invocation.error = std::move(*error);
        return invocation;
    }
    if (isSet(global, "help") || isSet(global, "h")) {
        invocation.kind = Kind::GeneralHelp;
        return invocation;
    }
    if (isSet(global, "version") || isSet(global, "v")) {
        invocation.kind = Kind::Version;
        return invocation;
    }
    if (global.positional.empty()) {
        invocation.kind = Kind::GeneralHelp;
        return invocation;
    }
    std::string commandName = global.positional.front();
    // Copied before the lookup, so an UnknownTopic carries its arguments too.
    invocation.commandArgs.assign(global.positional.begin() + 1, global.positional.end());
    const bool helpTopic = isHelpTopic(commandName);
    if (helpTopic) {
        if (invocation.commandArgs.empty() || isHelpTopic(invocation.commandArgs.front())) {
            invocation.kind = Kind::GeneralHelp;
            return invocation;
        }
        // Words after the topic are ignored. commandArgs still begins with the topic's name here,
        // so it must not be read as the command's flags.
        commandName = invocation.commandArgs.front();
    }
    invocation.command = FindCommand(commandName, commands);
    if (!invocation.command) {
        invocation.kind = Kind::UnknownTopic;
        invocation.topic = std::move(commandName);
        // Reads invocation.topic because commandName has just been moved from.
        invocation.suggestions = nearestCommands(commands, invocation.topic);
        return invocation;
    }
    if (helpTopic) {
        invocation.kind = Kind::HelpTopic;
        return invocation;
    }
    // A faulty flag is reported even when help was also asked for, as in "cluster-rm -h -x". Help
    // in turn comes before the argument count, so "-h" works beside too many arguments.
    if (auto error = parseCommandFlags(*invocation.command, invocation.commandArgs, invocation.parsed)) {
        invocation.kind = Kind::CommandUsage;
        invocation.error = std::move(*error);
        // Set only for an undefined flag; a missing value or a bad boolean word leaves it empty
        // and brings no suggestion.
        if (!invocation.parsed.undefinedFlag.empty()) {
            invocation.suggestions = nearestFlag(*invocation.command, invocation.parsed.undefinedFlag);
        }
    } else if (isSet(invocation.parsed, "help") || isSet(invocation.parsed, "h")) {
        invocation.kind = Kind::CommandHelp;
    } else if (auto extra = extraArguments(*invocation.command, invocation.parsed.positional)) {
        invocation.kind = Kind::CommandUsage;
        invocation.error = std::move(*extra);
    } else {
        invocation.kind = Kind::Run;
    }
    return invocation;
}

// HelpTopic, CommandHelp, CommandUsage and Run dereference invocation.command, which Parse sets
// for these kinds. An Invocation built by hand must do the same.
int App::Execute(const Invocation& invocation, std::ostream& out, std::ostream& err) const {
    using Kind = Invocation::Kind;
    switch (invocation.kind) {
        case Kind::GlobalUsage:
            out << "Incorrect Usage. " << invocation.error << "\n\n" << GeneralHelp();
            return 1;
        case Kind::GeneralHelp:
            out << GeneralHelp();
            return 0;
        case Kind::Version:
            out << name << " version " << version << "\n";
            return 0;
        case Kind::UnknownTopic:
            // The unknown name is the one case written to err; usage errors go to out together
            // with the help.
            err << "No help topic for '" << invocation.topic << "'\n";
            if (!invocation.suggestions.empty()) {
                err << (invocation.suggestions.size() == 1 ? i18n::T("Did you mean this?")
                                                           : i18n::T("Did you mean one of these?"))
                    << '\n';
                for (const std::string& command : invocation.suggestions) {
                    err << "   " << terminal::CommandColor(command) << '\n';
                }
            }
            return 3;
        case Kind::HelpTopic:
        case Kind::CommandHelp:
            out << commandHelp(*invocation.command);
            return 0;
        case Kind::CommandUsage:
            out << "Incorrect Usage: " << invocation.error << '\n';
            if (!invocation.suggestions.empty()) {
                out << i18n::T("Did you mean {{.Flag}}?", {{"Flag", terminal::CommandColor(invocation.suggestions.front())}})
                    << '\n';
            }
            out << '\n' << commandHelp(*invocation.command);
            return 1;
        case Kind::Run:
            break;
    }
    const Command& command = *invocation.command;
    // The Context refers to the command's flags through a span and captures this and out, so it
    // must not be kept after runCommand returns. An unknown name given to its help function prints
    // nothing.
    Context context(std::string(command.name), std::span<const Flag>(command.flags.begin(), command.flags.size()),
                    invocation.parsed.positional, invocation.parsed.values, [this, &out](const std::string& n) {
                        if (const Command* named = FindCommand(n, commands)) out << commandHelp(*named);
                    });
    runCommand(command, context);
    // runCommand returns nothing, so 0 says only that the command was started and came back; an
    // exception from it passes through to the caller.
    return 0;
}

int App::Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) const {
    return Execute(Parse(args), out, err);
}

}  // namespace commands::cli
