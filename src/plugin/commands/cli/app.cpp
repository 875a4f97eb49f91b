#include "plugin/commands/cli/app.h"

#include <algorithm>

#include "plugin/commands/cli/flag_parser.h"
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

}  // namespace

const CommandDef* App::find(const std::string& commandName) const {
    for (const CommandDef& c : commands)
        if (c.name == commandName) return &c;
    return nullptr;
}

std::string App::GeneralHelp() const {
    std::string out = "NAME:\n   " + name + " - " + description + "\n\n";
    out += "USAGE:\n   " + helpName + " [global options] command [command options] [arguments...]\n\n";
    out += "VERSION:\n   " + version + "\n\n";
    out += "COMMANDS:\n";
    std::vector<std::pair<std::string, std::string>> rows;
    for (const CommandDef& c : commands) rows.emplace_back("     " + c.name, c.usage);
    rows.emplace_back("     help, h", HelpCommandUsage);
    out += alignedBlock(rows);
    out += "\nGLOBAL OPTIONS:\n";
    out += alignedBlock({{"   --help, -h", "show help"}, {"   --version, -v", "print the version"}});
    return out;
}

int App::showHelpFor(const std::string& commandName, std::ostream& out, std::ostream& err) const {
    if (commandName == "help" || commandName == "h") {
        out << GeneralHelp();
        return 0;
    }
    if (!find(commandName)) {
        err << "No help topic for '" << commandName << "'\n";
        return 3;
    }
    out << commandHelp(commandName);
    return 0;
}

int App::Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) const {
    std::vector<std::string> rest(args.begin() + (args.empty() ? 0 : 1), args.end());
    ParsedFlags global;
    if (auto error = ParseFlags(AppFlags, rest, global, FlagPlacement::Leading)) {
        out << "Incorrect Usage. " << *error << "\n\n" << GeneralHelp();
        return 1;
    }
    const auto isSet = [&](const char* n) { return global.values.count(n) && global.values.at(n) == "true"; };
    if (isSet("help") || isSet("h")) {
        out << GeneralHelp();
        return 0;
    }
    if (isSet("version") || isSet("v")) {
        out << name << " version " << version << "\n";
        return 0;
    }
    if (global.positional.empty()) {
        out << GeneralHelp();
        return 0;
    }
    const std::string& commandName = global.positional.front();
    std::vector<std::string> commandArgs(global.positional.begin() + 1, global.positional.end());
    if (commandName == "help" || commandName == "h") {
        if (commandArgs.empty()) {
            out << GeneralHelp();
            return 0;
        }
        return showHelpFor(commandArgs.front(), out, err);
    }
    const CommandDef* command = find(commandName);
    if (!command) return showHelpFor(commandName, out, err);
    return runCommand(*command, std::move(commandArgs), out);
}

std::optional<std::string> App::parseCommandFlags(const CommandDef& command, const std::vector<std::string>& args,
                                                  ParsedFlags& parsed) const {
    std::vector<Flag> defs = command.flags;
    defs.push_back({"help", false});
    defs.push_back({"h", false});
    return ParseFlags(defs, args, parsed, FlagPlacement::Anywhere);
}

const CommandDef* App::commandOf(const std::vector<std::string>& args, std::vector<std::string>& commandArgs) const {
    std::vector<std::string> rest(args.begin() + (args.empty() ? 0 : 1), args.end());
    ParsedFlags global;
    if (ParseFlags(AppFlags, rest, global, FlagPlacement::Leading) || !global.values.empty() || global.positional.empty()) return nullptr;
    const CommandDef* command = find(global.positional.front());
    if (command) commandArgs.assign(global.positional.begin() + 1, global.positional.end());
    return command;
}

bool App::SwitchGiven(const std::vector<std::string>& args, const Flag& flag) const {
    const std::string name(flag.name);
    std::vector<std::string> commandArgs;
    const CommandDef* command = commandOf(args, commandArgs);
    if (!command) return false;
    // A flag error still counts the switches read before it, so that the
    // usage error of a script's command line stays off standard output.
    const bool declared = std::any_of(command->flags.begin(), command->flags.end(),
                                      [&](const Flag& declared) { return declared.name == name && !declared.takesValue; });
    if (!declared) return false;
    ParsedFlags parsed;
    if (parseCommandFlags(*command, commandArgs, parsed)) {
        // The parser stops at the faulty flag; the switch may stand after it.
        for (const std::string& arg : commandArgs) {
            if (arg == "--") break;
            if (arg == "-" + name || arg == "--" + name) return true;
        }
    }
    const auto isSet = [&](const std::string& n) { return parsed.values.count(n) && parsed.values.at(n) == "true"; };
    return isSet(name) && !isSet("help") && !isSet("h");
}

int App::runCommand(const CommandDef& command, std::vector<std::string> args, std::ostream& out) const {
    ParsedFlags parsed;
    if (auto error = parseCommandFlags(command, args, parsed)) {
        out << "Incorrect Usage: " << *error << "\n\n" << commandHelp(command.name);
        return 1;
    }
    const auto isSet = [&](const char* n) { return parsed.values.count(n) && parsed.values.at(n) == "true"; };
    if (isSet("help") || isSet("h")) {
        out << commandHelp(command.name);
        return 0;
    }
    Context context(command.name, command.flags, std::move(parsed.positional), std::move(parsed.values),
                    [this, &out](const std::string& n) { out << commandHelp(n); });
    command.action(context);
    return 0;
}

}  // namespace commands::cli
