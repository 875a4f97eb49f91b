/*
 * Builds one command's help page: a heading, the usage and, if there are flags, two aligned
 * columns. The flags are walked twice, because the widest name has to be known before the first
 * row can be padded. Labels and texts are translated during rendering.
 */
#include "plugin/models/help_template.h"

#include <algorithm>
#include <vector>

#include "plugin/commands/command.h"
#include "plugin/models/command_metadata.h"
#include "sdk/common/encoding/utf8.h"

namespace models {

namespace {

// "-f", "--name value".
std::string namesColumn(const commands::cli::Flag& flag) {
    // One-letter names get a single dash: "o" with a value becomes "-o value", "json" becomes
    // "--json".
    std::string column = flag.name.size() == 1 ? "-" : "--";
    column += flag.name;
    if (flag.takesValue) column += " value";
    return column;
}

}  // namespace

std::string HelpTemplate::Render(const commands::Command& command) const {
    std::string out = Translated(Name) + "\n";
    out += "    ";
    out += command.name;
    out += " - " + Translated(command.descriptionId) + "\n\n";
    out += "    " + Translated(Usage) + "\n";
    out += "       ";
    out += command.usage;
    out += "\n    \n";
    if (command.flags.size() == 0) return out;

    std::vector<std::string> columns;
    std::size_t widest = 0;
    for (const commands::cli::Flag& flag : command.flags) {
        columns.push_back(namesColumn(flag));
        widest = std::max(widest, encoding::CountUtf8Characters(columns.back()));
    }
    out += "    " + Translated(Options) + "\n";
    std::size_t i = 0;
    for (const commands::cli::Flag& flag : command.flags) {
        out += "       " + columns[i];
        // At least two blanks separate the columns. With a widest name of 18, "-f" gets 18 + 2 - 2
        // = 18 blanks. The unsigned subtraction can't wrap, as widest is the maximum of these
        // counts.
        out.append(widest + 2 - encoding::CountUtf8Characters(columns[i]), ' ');
        out += Translated(flag.helpId) + "\n";
        ++i;
    }
    out += "    \n";
    return out;
}

std::string CommandHelp(const commands::Command& command) { return HelpTemplate{}.Render(command); }

}  // namespace models
