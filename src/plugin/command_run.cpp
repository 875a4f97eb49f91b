#include <cstdlib>
#include <exception>
#include <iostream>

#include "plugin/commands/dispatcher.h"
#include "plugin/plugin.h"
#include "sdk/nubira/trace/logger.h"
#include "sdk/plugin/abort.h"
#include "sdk/plugin/plugin_context.h"

namespace pel {

int PelPlugin::Run(plugin::PluginContext& context, const std::vector<std::string>& args) {
    if (!ui) ui = terminal::NewStdUI();
    try {
        const char* traceVariable = std::getenv("NUBIRA_TRACE");
        const std::string setting = traceVariable && *traceVariable ? traceVariable : context.Trace();
        trace::SetLogger(trace::NewLogger(setting));

        CheckPluginVersion(context, *ui);

        const commands::cli::App app = commands::GetCLIApp(context, *ui);
        std::vector<std::string> commandLine{"kube"};
        commandLine.insert(commandLine.end(), args.begin(), args.end());
        const int status = app.Run(commandLine, ui->Writer(), std::cerr);
        ui->Writer().flush();
        if (status == 0) trace::CloseLogger();
        return status;
    } catch (const plugin::Abort& abort) {
        return plugin::exitStatusFor(abort, ui->Writer());
    } catch (const std::exception& fault) {
        return plugin::exitStatusFor(plugin::Abort{fault.what()}, ui->Writer());
    }
}

}  // namespace pel
