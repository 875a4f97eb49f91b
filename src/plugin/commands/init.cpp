#include "plugin/commands/command.h"
#include "plugin/commands/endpoint_check.h"
#include "plugin/commands/services.h"

namespace commands {

namespace {

constexpr cli::Flag Host = cli::ValueFlag("host", "View or set the service API endpoint");
// Accepted, as the host's login passes them on, but not used: the plug-in
// signs in with the host's login.
constexpr cli::Flag Cluster = cli::ValueFlag("cluster", "Specify the cluster ID to initialize");
constexpr cli::Flag User = cli::ValueFlag("u", "Specify the Nubira user");
constexpr cli::Flag Password = cli::ValueFlag("p", "Specify the Nubira password");

// Works before any login: it only chooses and checks the service endpoint.
void initialize(cli::Context& c, Services& services) { ValidateHalvoEndpoint(services, c.String(Host)); }

const Command Commands[] = {
    {"init", "nb pel init", "Initialize authentication tokens", {Host, Cluster, User, Password}, initialize, Needs::Nothing},
};

}  // namespace

std::span<const Command> InitCommands() { return Commands; }

}  // namespace commands
