#include "sdk/plugin/start.h"

#include "sdk/common/json/record.h"
#include "sdk/common/platform/terminal.h"

namespace pluginsdk {

namespace {

int sendMetadata(Plugin& plugin) {
    const std::string document = MetadataDocument(plugin.GetMetadata());
    // The host may close its end early; that is no failure of ours.
    platform::IgnoreBrokenPipe();
    platform::WriteAll(platform::StdoutFd, document);
    return 0;
}

}  // namespace

std::string MetadataDocument(const PluginMetadata& metadata) { return json::Encode(metadata); }

int Start(Plugin& plugin, int argc, const char* const* argv, HostSettings& hostSettings) {
    if (argc == 2 && std::string_view(argv[1]) == SendMetadataArgument) return sendMetadata(plugin);
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    return Run(plugin, args, hostSettings);
}

}  // namespace pluginsdk
