#pragma once

#include <memory>
#include <string>
#include <vector>

#include "sdk/common/runtime.h"
#include "sdk/nubira/terminal/ui.h"
#include "sdk/plugin/plugin.h"

namespace commands {
struct Services;
}

namespace pel {

inline constexpr std::string_view PluginName = "pelorin-service";
// The plug-in's version, 0.1.<build number>.
pluginsdk::VersionType PluginVersion();

// The pelorin-service plug-in.
class PelPlugin : public pluginsdk::Plugin {
public:
    PelPlugin() = default;
    explicit PelPlugin(std::shared_ptr<terminal::UI> ui) : ui(std::move(ui)) {}

    // Name, version 0.1.<build number>, lowest host version 0.4.9, the
    // namespaces and every command in name order.
    pluginsdk::PluginMetadata GetMetadata() override;
    // The command run: trace logger, terminal, update check, then the
    // command line through the parser. Returns the exit status.
    int Run(pluginsdk::PluginContext& context, const std::vector<std::string>& args) override;

    // Prints a notice when the plug-in repository has a newer version.
    void CheckPluginVersion(commands::Services& services);

    // The terminal of the command run; created by the run when absent.
    std::shared_ptr<terminal::UI> ui;
    // The network, clock and sleeper of the command run.
    Runtime runtime;

private:
    // Everything of Run but the check of standard output.
    int runCommand(pluginsdk::PluginContext& context, const std::vector<std::string>& args);
};

}  // namespace pel
