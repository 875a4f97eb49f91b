#include "plugin/models/help_template.h"

#include <algorithm>

#include "sdk/common/encoding/utf8.h"

namespace models {

namespace {

HelpTemplate& installed() {
    static HelpTemplate help;
    return help;
}

// "-f", "--name value".
std::string namesColumn(const FlagDefinition& flag) {
    std::string column = flag.Name.size() == 1 ? "-" : "--";
    column += flag.Name;
    if (flag.TakesValue()) column += " value";
    return column;
}

}  // namespace

std::string HelpTemplate::Render(const CLICommand& command) const {
    std::string out = Name + "\n";
    out += "    ";
    out += command.Name;
    out += " - " + command.Description + "\n\n";
    out += "    " + Usage + "\n";
    out += "       ";
    out += command.Usage;
    out += "\n    \n";
    if (command.Flags.empty()) return out;

    std::vector<std::string> columns;
    std::size_t widest = 0;
    for (const FlagDefinition& flag : command.Flags) {
        columns.push_back(namesColumn(flag));
        widest = std::max(widest, encoding::CountUtf8Characters(columns.back()));
    }
    out += "    " + Options + "\n";
    for (std::size_t i = 0; i < columns.size(); ++i) {
        out += "       " + columns[i];
        out.append(widest + 2 - encoding::CountUtf8Characters(columns[i]), ' ');
        out += command.Flags[i].Usage + "\n";
    }
    out += "    \n";
    return out;
}

const HelpTemplate& CommandHelpTemplate() { return installed(); }

void SetCommandHelpTemplate(HelpTemplate help) { installed() = std::move(help); }

std::string CommandHelp(const CLICommand& command) { return installed().Render(command); }

}  // namespace models
