/*
 * Connects the parsed command line to the catalogue rows. The parser built here hands a command to
 * the runner, which settles the output format and the login before calling the row's own function.
 * Separately, the parsed invocation and its row decide whether messages must leave standard output
 * to a program.
 */
#include "plugin/commands/dispatcher.h"

#include "plugin/commands/command.h"
#include "plugin/commands/output.h"
#include "plugin/commands/utils.h"
#include "plugin/i18n/i18n.h"
#include "plugin/models/help_template.h"
#include "sdk/common/platform/program.h"
#include "sdk/nubira/terminal/color.h"

namespace commands {

cli::App CatalogueApp() {
    cli::App app;
    app.helpName = platform::ExecutableName();
    app.commands = AllCommands();
    app.commandHelp = models::CommandHelp;
    return app;
}

void RunCommand(const Command& command, cli::Context& c, Services& services) {
    // The output choice is made before the login check, so it is already in force when that check
    // fails.
    if (command.writes == Writes::RecordsInFormat) UseChosenOutput(c, services);
    if (command.needs == Needs::Login) AssertConfigured(services.context, services.ui);
    try {
        command.run(c, services);
    } catch (const FailedRequest& failed) {
        // A cluster the service does not know is most often a typo, or one
        // of another account: the list shows the names that exist.
        if (failed.httpStatus == 404 && command.arguments.firstIsCluster) {
            services.ui.Say(i18n::T("To see the names and IDs of your clusters, run {{.Command}}.",
                                    {{"Command", terminal::CommandColor("nb pel clusters")}}));
        }
        // Rethrown unchanged, so the caller still sees the failure; the hint only adds to it.
        throw;
    }
}

cli::App GetCLIApp(Services& services) {
    cli::App app = CatalogueApp();
    // The parser keeps a reference to the services, which must outlive it.
    app.runCommand = [&services](const Command& command, cli::Context& c) { RunCommand(command, c, services); };
    return app;
}

bool PrintsCredentialOnly(const cli::Invocation& invocation) {
    using Kind = cli::Invocation::Kind;
    // Help asked for with -h counts as the command's own output, but help cluster-token does not.
    // The command pointer is read only for these kinds.
    const bool ofTheCommand = invocation.kind == Kind::Run || invocation.kind == Kind::CommandHelp ||
                              invocation.kind == Kind::CommandUsage;
    return ofTheCommand && invocation.command->writes == Writes::CredentialOnly;
}

bool MessagesToStandardError(const cli::Invocation& invocation) {
    if (PrintsCredentialOnly(invocation)) return true;
    // There is no row to ask when no command was recognized, as with an unknown name.
    if (!invocation.command) return false;
    switch (invocation.command->writes) {
        case Writes::MessagesOrJSON:
            // The value of the switch counts, not its mere presence: --json=false keeps messages
            // on standard output.
            return invocation.SwitchGiven(JSONFlag.name);
        case Writes::RecordsInFormat:
            return invocation.SwitchGiven(JSONFlag.name) || OutputFormatGiven(invocation);
        default:
            return false;
    }
}

}  // namespace commands
