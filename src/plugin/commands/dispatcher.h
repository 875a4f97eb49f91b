#pragma once

#include <memory>
#include <string_view>

#include "plugin/commands/cli/app.h"
#include "plugin/commands/handler.h"

namespace commands {

using HandlerFactory = std::unique_ptr<Handler> (*)(terminal::UI&, plugin::PluginContext&);

// The handler type bound to a command name, or null.
HandlerFactory HandlerFor(std::string_view command);

// The parser over the catalogue, every command bound to a fresh handler of
// its type holding ui and context.
cli::App GetCLIApp(plugin::PluginContext& context, terminal::UI& ui);

}  // namespace commands
