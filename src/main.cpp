/*
 * Prepares the process and hands control to the plug-in. Program path, colours, temporary
 * directory, language and build number are set before Start runs, and its result becomes the exit
 * status. One HostSettings object serves both the early locale lookup and Start.
 */
#include "plugin/i18n/detection/system_locale_detector.h"
#include "plugin/i18n/i18n.h"
#include "plugin/models/command_metadata.h"
#include "plugin/plugin.h"
#include "sdk/common/platform/program.h"
#include "sdk/nubira/configuration/config_helpers/config_helpers.h"
#include "sdk/nubira/configuration/persistor.h"
#include "sdk/nubira/terminal/color.h"
#include "sdk/plugin/host_settings.h"
#include "sdk/plugin/start.h"

namespace {

// Gives i18n::T a plain one-argument form, as T can also take values for placeholders.
std::string translate(std::string_view id) { return i18n::T(id); }

}  // namespace

int main(int argc, char** argv) {
    const platform::Arguments arguments(argc, argv);
    // argc may be 0, and then there is no first argument to read.
    platform::SetProgramPath(arguments.Count() > 0 ? arguments.Values()[0] : "");
    // Start-up, in this order: the colour decision, the language, then the
    // translation of the handshake and the help.
    terminal::InitColorSupport();
    configuration::CreateTmpDir();
    pluginsdk::HostSettings hostSettings;
    i18n::Init(hostSettings.ForStartUp().Locale(), i18n::SystemLocaleDetector());
    models::UseTranslation(translate);

    pluginsdk::DynamicBuildNumber = pluginsdk::PluginBuildNumber;
    pel::PelPlugin plugin;
    return pluginsdk::Start(plugin, arguments.Count(), arguments.Values(), hostSettings);
}
