#include "plugin/i18n/detection/system_locale_detector.h"
#include "plugin/i18n/i18n.h"
#include "plugin/models/command_metadata.h"
#include "plugin/plugin.h"
#include "sdk/nubira/terminal/color.h"
#include "sdk/plugin/start.h"

namespace {

std::string translate(std::string_view id) { return i18n::T(id); }

}  // namespace

int main(int argc, char** argv) {
    // Start-up, in this order: the colour decision, the language, then the
    // catalogue in that language.
    terminal::InitColorSupport();
    i18n::Init("", i18n::SystemLocaleDetector());
    models::BuildCatalogue(translate);

    plugin::DynamicBuildNumber = plugin::PluginBuildNumber;
    pel::PelPlugin plugin;
    return plugin::Start(plugin, argc, argv);
}
