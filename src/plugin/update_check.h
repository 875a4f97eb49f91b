#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

#include "sdk/common/error.h"
#include "sdk/common/runtime.h"
#include "sdk/plugin/plugin.h"
#include "sdk/plugin/plugin_context.h"

namespace pel {

// "1.2.3" read as a version; a part that is not a decimal number counts as
// 0. Anything but three parts is "could not parse version string".
Result<pluginsdk::VersionType> getVersion(std::string_view text);

// The latest published version, from the cache in the plug-in settings when
// it is at most a day old by the runtime's clock, else from the plug-in
// repository, asked for at most 3 seconds. The answer is cached for a day
// whether the repository gave one or not. 0.0.0 when unknown.
pluginsdk::VersionType getLatestPluginVersion(pluginsdk::PluginContext& context, const Runtime& runtime);

// True when PELORIN_UPDATE_CHECK is "off" (or "false", "0"): no request, no
// notice.
bool UpdateCheckTurnedOff();

// True when the host points at the staging platform.
bool IsStaging(pluginsdk::PluginContext& context);
// The version list URL for production or staging.
std::string PluginListURL(bool staging);

}  // namespace pel
