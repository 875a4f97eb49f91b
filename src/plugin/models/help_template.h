#pragma once

// The layout of one command's help, with its labels and texts translated.

#include <string>

namespace commands {
struct Command;
}

namespace models {

// The labels' message ids.
struct HelpTemplate {
    std::string Name = "NAME:";
    std::string Alias = "ALIAS:";
    std::string Usage = "USAGE:";
    std::string Options = "OPTIONS:";

    // The full help text of one command in the installed translation, every
    // line ended by a newline.
    std::string Render(const commands::Command& command) const;
};

// The help of one command in the plug-in's layout.
std::string CommandHelp(const commands::Command& command);

}  // namespace models
