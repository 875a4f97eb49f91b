#include "plugin/commands/endpoint_check.h"
#include "plugin/commands/handler.h"
#include "plugin/resources/configuration.h"

namespace commands {

// Works before any login: it only chooses and checks the service endpoint.
void Init::Run(cli::Context& c) {
    if (c.CommandName() == "init") {
        ValidateHalvoEndpoint(ui, context, c.String(std::string(resources::ConfigInitHostFlag)));
    }
}

}  // namespace commands
