#pragma once

// The records of the host handshake and the interface every plug-in
// implements.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "sdk/common/json/record.h"

namespace pluginsdk {

// A three-part version; its text form is "Major.Minor.Build".
struct VersionType {
    std::int64_t Major = 0;
    std::int64_t Minor = 0;
    std::int64_t Build = 0;

    std::string String() const;
};
constexpr auto JSONFields(const VersionType*) {
    return json::Fields(json::Field("Major", &VersionType::Major), json::Field("Minor", &VersionType::Minor),
                        json::Field("Build", &VersionType::Build));
}

struct Namespace {
    std::string Name;
    std::string Description;
};
constexpr auto JSONFields(const Namespace*) {
    return json::Fields(json::Field("Name", &Namespace::Name), json::Field("Description", &Namespace::Description));
}

struct Flag {
    std::string Name;  // without dashes
    std::string Description;
    bool HasValue = false;
};
constexpr auto JSONFields(const Flag*) {
    return json::Fields(json::Field("Name", &Flag::Name), json::Field("Description", &Flag::Description),
                        json::Field("HasValue", &Flag::HasValue));
}

struct Command {
    std::string Namespace;
    std::string Name;
    std::string Alias;
    std::string Description;
    std::string Usage;
    std::vector<Flag> Flags;

    // "pel cluster-rm": namespace and name, trimmed.
    std::string FullName() const;
    // FullName, and the namespace with the alias when there is an alias.
    std::vector<std::string> FullNames() const;
};
constexpr auto JSONFields(const Command*) {
    return json::Fields(json::Field("Namespace", &Command::Namespace), json::Field("Name", &Command::Name),
                        json::Field("Alias", &Command::Alias), json::Field("Description", &Command::Description),
                        json::Field("Usage", &Command::Usage), json::Field("Flags", &Command::Flags));
}

struct PluginMetadata {
    std::string Name;
    VersionType Version;
    VersionType MinCliVersion;
    std::vector<Namespace> Namespaces;
    std::vector<Command> Commands;
};
constexpr auto JSONFields(const PluginMetadata*) {
    return json::Fields(json::Field("Name", &PluginMetadata::Name), json::Field("Version", &PluginMetadata::Version),
                        json::Field("MinCliVersion", &PluginMetadata::MinCliVersion),
                        json::Field("Namespaces", &PluginMetadata::Namespaces),
                        json::Field("Commands", &PluginMetadata::Commands));
}

// The plug-in's view of the host (sdk/plugin/plugin_context.h).
class PluginContext;

class Plugin {
public:
    virtual ~Plugin() = default;
    virtual PluginMetadata GetMetadata() = 0;
    // The command run for one command line (the arguments after the
    // program path). Returns the exit status.
    virtual int Run(PluginContext& context, const std::vector<std::string>& args) = 0;
};

// The build number fixed when the executable was built.
inline constexpr std::string_view PluginBuildNumber = PELORIN_BUILD_NUMBER;
// The build number in use; the entry point copies PluginBuildNumber here.
extern std::string DynamicBuildNumber;
// DynamicBuildNumber as a number; an empty build number is first set to
// "10000". A text that is not a decimal integer reads as 0.
std::int64_t BuildNumber();

}  // namespace pluginsdk
