#include "plugin/kubeconfig/kubeconfig_download.h"

#include <algorithm>
#include <filesystem>
#include <random>
#include <vector>

#include "sdk/common/encoding/path_segment.h"
#include "plugin/kubeconfig/unzip.h"
#include "sdk/common/platform/files.h"
#include "sdk/common/platform/interrupt.h"
#include "sdk/common/platform/path_list.h"
#include "sdk/common/platform/paths.h"
#include "sdk/nubira/trace/logger.h"

namespace kubeconfig {

namespace fs = std::filesystem;

namespace {

// The folder of one run below the clusters folder: the archive, what it
// unpacks to and the replaced configuration live there, out of sight of
// other runs, and go with it when the run ends, however it ends.
class WorkFolder {
public:
    explicit WorkFolder(std::string path)
        : path_(std::move(path)), removeOnInterrupt_(platform::OnInterrupt::Remove(path_)) {}
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;
    ~WorkFolder() {
        std::error_code ignored;
        fs::remove_all(platform::ToPath(path_), ignored);
    }
    const std::string& Path() const { return path_; }

private:
    std::string path_;
    platform::OnInterrupt removeOnInterrupt_;
};

// A fresh work folder; its name never equals the cluster's folder, which
// is replaced in the same place.
Result<std::string> makeWorkFolder(const std::string& baseDir, std::string_view clusterFolder) {
    for (;;) {
        platform::FileResult<std::string> made = platform::MakeUniqueDirectory(platform::JoinPath({baseDir, ".kubeConfig-"}));
        if (!made) return Fail(made.error().message);
        if (platform::FromPath(platform::ToPath(*made).filename()) != clusterFolder) return *made;
        std::error_code ignored;
        fs::remove(platform::ToPath(*made), ignored);
    }
}

// Entries of a directory sorted by name; an unreadable directory is empty.
std::vector<fs::directory_entry> sortedEntries(const std::string& dir) {
    std::vector<fs::directory_entry> entries;
    std::error_code error;
    for (fs::directory_iterator it(platform::ToPath(dir), error), end; !error && it != end; it.increment(error)) {
        entries.push_back(*it);
    }
    std::sort(entries.begin(), entries.end(), [](const fs::directory_entry& a, const fs::directory_entry& b) {
        return a.path().filename().native() < b.path().filename().native();
    });
    return entries;
}

// The path the command prints goes into KUBECONFIG, a list of paths: a
// name that would split it there, or that the shell would expand, is
// written another way in the folder's and the file's names.
std::string printableName(std::string_view name) {
    return encoding::EscapeFileName(name, platform::PathListBreakingCharacters());
}

int archiveNumber() {
    std::random_device device;
    return std::uniform_int_distribution<int>(0, 9998)(device);
}

}  // namespace

Status CheckClusterDirectoryName(std::string_view name) {
    if (name.empty() || name == "." || name == ".." || name.find_first_of("/\\") != std::string_view::npos) {
        return Fail("Invalid cluster name or ID \"" + std::string(name) +
                    "\": it must not be empty, \".\" or \"..\", or contain \"/\" or \"\\\"");
    }
    return {};
}

void RemoveStoredKubeConfig(std::string_view cluster, const std::string& baseDir) {
    if (!CheckClusterDirectoryName(cluster)) return;
    std::error_code ignored;
    fs::remove_all(platform::ToPath(platform::JoinPath({baseDir, printableName(cluster)})), ignored);
}

Result<std::string> StoreKubeConfig(std::string_view cluster, const std::string& baseDir,
                                    const DownloadBinaryFunc& download) {
    if (Status valid = CheckClusterDirectoryName(cluster); !valid) return std::unexpected(valid.error());
    (void)platform::MakeDirectories(baseDir, 0755);

    // Runs for several clusters, or for the same one, may share the clusters
    // folder: each one downloads and unpacks in a folder of its own and
    // looks for the configuration only there.
    const std::string clusterFolder = printableName(cluster);
    Result<std::string> made = makeWorkFolder(baseDir, clusterFolder);
    if (!made) return std::unexpected(made.error());
    const WorkFolder work(*made);

    const std::string archive = platform::JoinPath({work.Path(), "kubeConfig-" + std::to_string(archiveNumber()) + ".zip"});
    if (Status fetched = download("/clusters/" + encoding::EscapePathSegment(cluster) + "/config", archive); !fetched) {
        return std::unexpected(fetched.error());
    }
    const std::string unpackedRoot = platform::JoinPath({work.Path(), "unpacked"});
    if (Status extracted = unzip(archive, unpackedRoot); !extracted) return std::unexpected(extracted.error());

    std::string unpacked;
    for (const fs::directory_entry& entry : sortedEntries(unpackedRoot)) {
        std::error_code error;
        const std::string name = platform::FromPath(entry.path().filename());
        if (name.starts_with("kubeConfig") && entry.is_directory(error) && !entry.is_symlink(error)) {
            unpacked = platform::JoinPath({unpackedRoot, name});
            break;
        }
    }
    if (unpacked.empty()) return Fail("Unable to locate extracted configuration directory");
    trace::Logger().Println("Located unzipped directory: " + unpacked);

    // An archive without a configuration must not replace a working one.
    std::string yaml;
    for (const fs::directory_entry& entry : sortedEntries(unpacked)) {
        const std::string name = platform::FromPath(entry.path().filename());
        if (name.find(".yml") != std::string::npos) {
            yaml = name;
            break;
        }
    }
    if (yaml.empty()) return Fail("Unable to locate kube config in zip archive");

    const std::string destination = platform::JoinPath({baseDir, clusterFolder});
    if (const std::string printable = printableName(yaml); printable != yaml) {
        std::error_code error;
        fs::rename(platform::ToPath(platform::JoinPath({unpacked, yaml})),
                   platform::ToPath(platform::JoinPath({unpacked, printable})), error);
        if (error) return Fail("Unable to extract config archive to desired location: " + destination);
        yaml = printable;
    }
    const std::string replaced = platform::JoinPath({work.Path(), "replaced"});
    if (!platform::MakeDirectories(replaced, platform::OwnerOnlyDirectoryMode) ||
        !platform::ReplaceDirectory(unpacked, destination, replaced)) {
        return Fail("Unable to extract config archive to desired location: " + destination);
    }
    return platform::JoinPath({destination, yaml});
}

}  // namespace kubeconfig
