#include "plugin/commands/cli/app.h"

#include <algorithm>

#include "plugin/commands/command.h"
#include "sdk/common/encoding/utf8.h"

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
        out.append(width + 2 - encoding::CountUtf8Characters(row.first), ' ');
        out += row.second;
        out += '\n';
    }
    return out;
}

constexpr Flag AppFlags[] = {{"help", false}, {"h", false}, {"version", false}, {"v", false}};

bool isSet(const ParsedFlags& parsed, std::string_view name) {
    const auto it = parsed.values.find(std::string(name));
    return it != parsed.values.end() && it->second == "true";
}

bool isHelpTopic(const std::string& name) { return name == "help" || name == "h"; }

// A command's flags, with the help switches every command has.
std::optional<std::string> parseCommandFlags(const Command& command, const std::vector<std::string>& args,
                                             ParsedFlags& parsed) {
    std::vector<Flag> defs(command.flags.begin(), command.flags.end());
    defs.push_back({"help", false});
    defs.push_back({"h", false});
    return ParseFlags(defs, args, parsed, FlagPlacement::Anywhere);
}

}  // namespace

bool Invocation::SwitchGiven(std::string_view switchName) const {
    if (!command) return false;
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
                if (arg == "--") break;
                if (arg == "-" + std::string(switchName) || arg == "--" + std::string(switchName)) return true;
            }
            return isSet(parsed, switchName) && !isSet(parsed, "help") && !isSet(parsed, "h");
        }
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
    for (const Command* c : commands) rows.emplace_back("     " + std::string(c->name), std::string(c->usage));
    rows.emplace_back("     help, h", HelpCommandUsage);
    out += alignedBlock(rows);
    out += "\nGLOBAL OPTIONS:\n";
    out += alignedBlock({{"   --help, -h", "show help"}, {"   --version, -v", "print the version"}});
    return out;
}

Invocation App::Parse(const std::vector<std::string>& args) const {
    using Kind = Invocation::Kind;
    Invocation invocation;
    const std::vector<std::string> rest(args.begin() + (args.empty() ? 0 : 1), args.end());
    ParsedFlags global;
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
    invocation.commandArgs.assign(global.positional.begin() + 1, global.positional.end());
    const bool helpTopic = isHelpTopic(commandName);
    if (helpTopic) {
        if (invocation.commandArgs.empty() || isHelpTopic(invocation.commandArgs.front())) {
            invocation.kind = Kind::GeneralHelp;
            return invocation;
        }
        commandName = invocation.commandArgs.front();
    }
    invocation.command = FindCommand(commandName, commands);
    if (!invocation.command) {
        invocation.kind = Kind::UnknownTopic;
        invocation.topic = std::move(commandName);
        return invocation;
    }
    if (helpTopic) {
        invocation.kind = Kind::HelpTopic;
        return invocation;
    }
    if (auto error = parseCommandFlags(*invocation.command, invocation.commandArgs, invocation.parsed)) {
        invocation.kind = Kind::CommandUsage;
        invocation.error = std::move(*error);
    } else if (isSet(invocation.parsed, "help") || isSet(invocation.parsed, "h")) {
        invocation.kind = Kind::CommandHelp;
    } else {
        invocation.kind = Kind::Run;
    }
    return invocation;
}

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
            err << "No help topic for '" << invocation.topic << "'\n";
            return 3;
        case Kind::HelpTopic:
        case Kind::CommandHelp:
            out << commandHelp(*invocation.command);
            return 0;
        case Kind::CommandUsage:
            out << "Incorrect Usage: " << invocation.error << "\n\n" << commandHelp(*invocation.command);
            return 1;
        case Kind::Run:
            break;
    }
    const Command& command = *invocation.command;
    Context context(std::string(command.name), std::span<const Flag>(command.flags.begin(), command.flags.size()),
                    invocation.parsed.positional, invocation.parsed.values, [this, &out](const std::string& n) {
                        if (const Command* named = FindCommand(n, commands)) out << commandHelp(*named);
                    });
    runCommand(command, context);
    return 0;
}

int App::Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) const {
    return Execute(Parse(args), out, err);
}

}  // namespace commands::cli
