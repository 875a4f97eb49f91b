/*
 * Installs, lists and runs plug-ins, with the plug-in registry as the shared record between
 * separate runs of nb. Installing asks the executable for its metadata, checks that against the
 * host version and the other plug-ins, copies the file and then saves the registry. Running a
 * command looks its namespace up in that registry and replaces the nb process with the plug-in.
 * Failures in the helpers come back as values, and the outer functions turn them into ExitFailed.
 */
#include "plugin_commands.h"

#include <filesystem>
#include <iostream>

#include "command_line.h"
#include "host.h"
#include "plugin_registry.h"
#include "process.h"
#include "sdk/nubira/configuration/config_helpers/config_helpers.h"
#include "sdk/nubira/terminal/table.h"

namespace nb {

namespace {

namespace fs = std::filesystem;

// The host version plug-ins compare their minimum against.
constexpr pluginsdk::VersionType NbVersion{1, 0, 0};

// The tuples compare field by field, as numbers: 1.2.0 is older than 1.10.0, and equal versions
// are not older.
bool older(const pluginsdk::VersionType& a, const pluginsdk::VersionType& b) {
    return std::tie(a.Major, a.Minor, a.Build) < std::tie(b.Major, b.Minor, b.Build);
}

// The name becomes a directory below the plug-in root.
bool usableName(const std::string& name) {
    // A slash or a dot name could lead out of the plug-in root, and a null character would cut the
    // path short in system calls.
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

// Runs the executable from where the user has it, before anything is copied, so a plug-in that
// fails here leaves no trace in the plug-in root. The name is checked here because install builds
// a directory from it.
Result<pluginsdk::PluginMetadata> handshake(const fs::path& binary) {
    auto output = CaptureOutput(binary.string(), {"SendMetadata"}, std::chrono::seconds(30));
    if (!output) return std::unexpected(output.error());
    pluginsdk::PluginMetadata metadata;
    if (auto decoded = json::Decode(*output, metadata); !decoded)
        return Fail("The plug-in's metadata cannot be read: " + decoded.error().message);
    if (!usableName(metadata.Name)) return Fail("The plug-in's name '" + metadata.Name + "' cannot be used");
    if (older(NbVersion, metadata.MinCliVersion))
        return Fail("The plug-in needs nb " + metadata.MinCliVersion.String() + " or later; this is nb " +
                    NbVersion.String());
    return metadata;
}

// A command that another installed plug-in already provides.
std::optional<std::string> conflict(const PluginRegistry& registry, const pluginsdk::PluginMetadata& metadata) {
    for (const auto& [name, installed] : registry.Plugins) {
        // A plug-in does not conflict with its own earlier entry, which lets the same name be
        // installed again as an update.
        if (name == metadata.Name) continue;
        for (const pluginsdk::Command& mine : metadata.Commands)
            for (const pluginsdk::Command& theirs : installed.Metadata.Commands)
                for (const std::string& full : mine.FullNames())
                    for (const std::string& taken : theirs.FullNames())
                        if (full == taken) return "Command '" + full + "' is already provided by the plug-in '" + name + "'";
    }
    return std::nullopt;
}

// Copies aside and renames, so that a running copy of an older version is not overwritten in place.
Status copyExecutable(const fs::path& from, const fs::path& to) {
    std::error_code error;
    // The partial file sits beside the target, so the rename stays within one directory and
    // replaces the old file in a single step. Each step runs only if the one before it succeeded,
    // and the first error is the one reported.
    fs::path partial = to.string() + ".partial";
    fs::copy_file(from, partial, fs::copy_options::overwrite_existing, error);
    if (!error) fs::permissions(partial, fs::perms::owner_all, error);
    if (!error) fs::rename(partial, to, error);
    if (error) return Fail("cannot copy the plug-in to " + to.string() + ": " + error.message());
    return {};
}

int install(const std::string& path) {
    std::cout << "Installing plug-in '" + path + "'...\n";
    std::error_code error;
    // The absolute path matters because execv does not search PATH: a bare file name is still run
    // from the current directory.
    fs::path binary = fs::absolute(path, error);
    if (error || !fs::is_regular_file(binary, error)) ExitFailed("File not found: " + path);
    auto metadata = handshake(binary);
    if (!metadata) ExitFailed(metadata.error().message);
    auto registry = LoadPluginRegistry();
    if (!registry) ExitFailed(registry.error().message);
    // All checks that can refuse the plug-in come before the first change on disk.
    if (auto taken = conflict(*registry, *metadata)) ExitFailed(*taken);

    fs::path directory = configuration::PluginDir(metadata->Name);
    fs::create_directories(directory, error);
    fs::permissions(directory, fs::perms::owner_all, error);
    fs::path target = directory / binary.filename();
    if (auto copied = copyExecutable(binary, target); !copied) ExitFailed(copied.error().message);
    // The entry is written only after the executable is in place, so a failed copy leaves the
    // saved registry as it was. An existing entry of the same name is replaced.
    registry->Plugins[metadata->Name] = InstalledPlugin{target.string(), *metadata};
    if (auto saved = SavePluginRegistry(*registry); !saved) ExitFailed(saved.error().message);
    std::cout << "OK\nPlug-in '" + metadata->Name + " " + metadata->Version.String() +
                     "' was successfully installed into " + directory.string() + ".\n";
    return 0;
}

int list() {
    auto registry = LoadPluginRegistry();
    if (!registry) ExitFailed(registry.error().message);
    std::cout << "Listing installed plug-ins...\n\n";
    const auto table = terminal::NewPrintableTable(std::cout, {"Plugin Name", "Version", "Namespaces", "Commands"});
    // The map is ordered by name, and so are the rows.
    for (const auto& [name, installed] : registry->Plugins) {
        std::string namespaces;
        for (const pluginsdk::Namespace& ns : installed.Metadata.Namespaces)
            namespaces += (namespaces.empty() ? "" : ", ") + ns.Name;
        table->Add({name, installed.Metadata.Version.String(), namespaces,
                   std::to_string(installed.Metadata.Commands.size())});
    }
    table->Print();
    std::cout << std::flush;
    return 0;
}

}  // namespace

int PluginCommand(const std::vector<std::string>& args) {
    auto line = ParseCommandLine(args, {});
    if (!line) ExitFailed(line.error());
    const auto& words = line->positional;
    if (words.size() == 2 && words[0] == "install") return install(words[1]);
    if (words.size() == 1 && words[0] == "list") return list();
    // No return is needed after this call, since ExitFailed does not come back.
    ExitFailed("Incorrect usage: nb plugin install PATH | nb plugin list");
}

int RunPluginNamespace(const std::string& pluginNamespace, const std::vector<std::string>& args) {
    auto registry = LoadPluginRegistry();
    if (!registry) ExitFailed(registry.error().message);
    const InstalledPlugin* installed = registry->ByNamespace(pluginNamespace);
    if (!installed) ExitFailed("'" + pluginNamespace + "' is not a registered command. See 'nb help'.");
    // On success ExecPlugin does not return, so reaching ExitFailed means that the plug-in could
    // not be started. The plug-in's own exit status becomes that of nb.
    ExitFailed(ExecPlugin(installed->Location, pluginNamespace, args).message);
}

}  // namespace nb
