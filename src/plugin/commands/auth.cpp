#include "plugin/commands/handler.h"
#include "sdk/plugin/abort.h"

namespace commands {

void Auth::Run(cli::Context& c) { plugin::abortWith("The command " + c.CommandName() + " is not available in this build yet."); }

}  // namespace commands
