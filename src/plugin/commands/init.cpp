#include "plugin/commands/command.h"
#include "plugin/commands/endpoint_check.h"
#include "plugin/commands/services.h"

namespace commands {

namespace {

constexpr cli::Flag host = cli::ValueFlag("host", "View or set the service API endpoint");
// Accepted, as the host's login passes them on, but not used: the plug-in
// signs in with the host's login.
constexpr cli::Flag cluster = cli::ValueFlag("cluster", "Specify the cluster ID to initialize");
constexpr cli::Flag user = cli::ValueFlag("u", "Specify the Nubira user");
constexpr cli::Flag password = cli::ValueFlag("p", "Specify the Nubira password");

// Works before any login: it only chooses and checks the service endpoint.
void initialize(cli::Context& c, Services& services) { ValidateHalvoEndpoint(services, c.String(host)); }

const Command commands[] = {
    {"init", "nb pel init", "Initialize authentication tokens", {host, cluster, user, password}, initialize},
};

}  // namespace

std::span<const Command> InitCommands() { return commands; }

}  // namespace commands
