#pragma once

// The command run's view of the catalogue: the parser over every row, the
// runner that acts on what a row says the command needs, and where a
// command's messages go.

#include "plugin/commands/cli/app.h"
#include "plugin/commands/services.h"

namespace commands {

// The parser over the catalogue; its commands run through RunCommand once
// runCommand is set.
cli::App CatalogueApp();

// Runs a command as its row says: fails without a login when it needs one,
// then calls its run function with the services. When the service does not
// know the cluster the command names (404), it adds where to see the
// clusters.
void RunCommand(const Command& command, cli::Context& c, Services& services);

// The parser over the catalogue, every command running with services.
cli::App GetCLIApp(Services& services);

// Whether the invocation's command writes its standard output for a program
// (a JSON document under --json, a credential for kubectl): its messages,
// the update notice and failures included, then go to standard error.
bool MessagesToStandardError(const cli::Invocation& invocation);

// Whether the invocation is of a command whose standard output is a
// credential for kubectl and nothing else: kubectl runs it on every command,
// so it must not wait for, or print, an update notice.
bool PrintsCredentialOnly(const cli::Invocation& invocation);

}  // namespace commands
