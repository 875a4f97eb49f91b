#include <exception>
#include <memory>

#include "plugin/commands/command.h"
#include "plugin/commands/dispatcher.h"
#include "plugin/models/command_metadata.h"
#include "plugin/plugin.h"
#include "sdk/common/platform/environment.h"
#include "sdk/common/platform/standard_output.h"
#include "sdk/common/platform/standard_error.h"
#include "sdk/common/platform/terminal.h"
#include "sdk/nubira/trace/logger.h"
#include "sdk/plugin/abort.h"
#include "sdk/plugin/plugin_context.h"

namespace pel {

namespace {

// Output lost on a full disk must not pass for success. The message goes to
// standard error, the only place left to say it.
int checkedOutput(int status) {
    const auto error = platform::StandardOutputError();
    if (!error) return status;
    platform::WriteAll(platform::StderrFd, "Error writing standard output: " + *error + "\n");
    return status == 0 ? 1 : status;
}

}  // namespace

int PelPlugin::Run(pluginsdk::PluginContext& context, const std::vector<std::string>& args) {
    if (!ui) ui = terminal::NewStdUI();
    return checkedOutput(runCommand(context, args));
}

int PelPlugin::runCommand(pluginsdk::PluginContext& context, const std::vector<std::string>& args) {
    commands::cli::App app = commands::CatalogueApp();
    // The general help and --version name this plug-in, not the parser's
    // placeholders.
    app.name = std::string(PluginName);
    app.description = models::Namespaces().front().Description;
    app.version = PluginVersion().String();
    std::vector<std::string> commandLine{"kube"};
    commandLine.insert(commandLine.end(), args.begin(), args.end());
    const commands::cli::Invocation invocation = app.Parse(commandLine);
    // Under --json (and for cluster-token) standard output carries the
    // document alone; every message, the update notice and failures
    // included, goes to standard error.
    std::unique_ptr<terminal::UI> toStandardError;
    if (commands::MessagesToStandardError(invocation)) {
        toStandardError = std::make_unique<terminal::TerminalUI>(platform::StdinFd, platform::StandardError());
    }
    terminal::UI& messages = toStandardError ? *toStandardError : *ui;
    try {
        const auto traceVariable = platform::GetNonEmptyEnvironment("NUBIRA_TRACE");
        const std::string setting = traceVariable ? *traceVariable : context.Trace();
        trace::SetLogger(trace::NewLogger(setting));

        session::Login login(context.HostConfig(), runtime);
        commands::Services services{messages, ui->Writer(), context, runtime, login, platform::StandardError(),
                                    platform::IsTerminal(platform::StderrFd)};
        // kubectl runs cluster-token on every command: it must not wait for,
        // or print, an update notice.
        if (!commands::PrintsCredentialOnly(invocation)) {
            // On a pipe the notice would be the first line a script reads.
            std::unique_ptr<terminal::UI> noticeToStandardError;
            if (!toStandardError && !platform::IsTerminal(platform::StdoutFd)) {
                noticeToStandardError = std::make_unique<terminal::TerminalUI>(platform::StdinFd, platform::StandardError());
            }
            commands::Services check{noticeToStandardError ? *noticeToStandardError : messages, services.out, context,
                                     runtime, login, services.err, services.errIsTerminal};
            CheckPluginVersion(check);
        }

        app.runCommand = [&services](const commands::Command& command, commands::cli::Context& c) {
            commands::RunCommand(command, c, services);
        };
        const int status = app.Execute(invocation, messages.Writer(), platform::StandardError());
        ui->Writer().flush();
        trace::CloseLogger();
        return status;
    } catch (const pluginsdk::Abort& abort) {
        ui->Writer().flush();
        return pluginsdk::ExitStatusFor(abort, messages.Writer());
    } catch (const std::exception& fault) {
        ui->Writer().flush();
        return pluginsdk::ExitStatusFor(pluginsdk::Abort{1, fault.what()}, messages.Writer());
    }
}

}  // namespace pel
