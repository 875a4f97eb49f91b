#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "plugin/commands/cli/app.h"
#include "plugin/commands/handler.h"

namespace commands {

using HandlerFactory = std::unique_ptr<Handler> (*)(terminal::UI&, plugin::PluginContext&, std::ostream&);

// The handler type that carries out a command, or null.
HandlerFactory HandlerFor(std::string_view command);
// Every command some handler carries out, once per handler that claims it.
std::vector<std::string_view> HandledCommands();

// The parser over the catalogue, every command bound to a fresh handler of
// its type holding ui, context and out (standard output, for documents).
cli::App GetCLIApp(plugin::PluginContext& context, terminal::UI& ui, std::ostream& out);

// Whether the command line (command name first) runs a command with its
// switch --json given; its messages then go to standard error.
bool JSONRequested(const std::vector<std::string>& args);

}  // namespace commands
