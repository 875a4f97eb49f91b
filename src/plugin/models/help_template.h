#pragma once

// The layout of one command's help, with its translated labels.

#include <string>

#include "plugin/models/command_metadata.h"

namespace models {

struct HelpTemplate {
    std::string Name = "NAME:";
    std::string Alias = "ALIAS:";
    std::string Usage = "USAGE:";
    std::string Options = "OPTIONS:";

    // The full help text of one command, every line ended by a newline.
    std::string Render(const CLICommand& command) const;
};

// The labels translated by BuildCatalogue.
const HelpTemplate& CommandHelpTemplate();
void SetCommandHelpTemplate(HelpTemplate help);

// The help of one command in the installed layout.
std::string CommandHelp(const CLICommand& command);

}  // namespace models
