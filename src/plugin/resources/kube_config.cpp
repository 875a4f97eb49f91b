/*
 * Downloads a cluster's archive into the base directory, unpacks it there, renames the unpacked
 * directory to the cluster's name and returns the path of its .yml file. The name is checked
 * first, because it becomes part of a path that is deleted recursively.
 */
#include "plugin/resources/kube_config.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <vector>

#include "plugin/resources/path_segment.h"
#include "plugin/resources/unzip.h"
#include "sdk/common/platform/files.h"
#include "sdk/nubira/trace/logger.h"

namespace resources {

namespace fs = std::filesystem;

namespace {

// Removes the file on every way out of the scope. A missing file is no error, and copying is
// forbidden because each copy would delete the file when it goes away.
class RemoveOnExit {
public:
    explicit RemoveOnExit(std::string path) : path_(std::move(path)) {}
    RemoveOnExit(const RemoveOnExit&) = delete;
    RemoveOnExit& operator=(const RemoveOnExit&) = delete;
    ~RemoveOnExit() {
        std::error_code ignored;
        fs::remove(path_, ignored);
    }

private:
    std::string path_;
};

// Entries of a directory sorted by name; an unreadable directory is empty.
std::vector<fs::directory_entry> sortedEntries(const std::string& dir) {
    std::vector<fs::directory_entry> entries;
    std::error_code error;
    // The error code overloads don't throw. An error part way ends the loop and keeps the entries
    // read so far.
    for (fs::directory_iterator it(dir, error), end; !error && it != end; it.increment(error)) {
        entries.push_back(*it);
    }
    // Directories are listed in no fixed order; sorting makes the callers' first match the same on
    // each run.
    std::sort(entries.begin(), entries.end(), [](const fs::directory_entry& a, const fs::directory_entry& b) {
        return a.path().filename().native() < b.path().filename().native();
    });
    return entries;
}

int archiveNumber() {
    std::random_device device;
    return std::uniform_int_distribution<int>(0, 9998)(device);
}

}  // namespace

Status CheckClusterDirectoryName(std::string_view name) {
    // With ".." the destination would be the parent of the base directory, and a slash would lead
    // into other directories.
    if (name.empty() || name == "." || name == ".." || name.find_first_of("/\\") != std::string_view::npos) {
        return fail("Invalid cluster name or ID \"" + std::string(name) +
                    "\": it must not be empty, \".\" or \"..\", or contain \"/\" or \"\\\"");
    }
    return {};
}

Result<std::string> StoreKubeConfig(std::string_view cluster, const std::string& baseDir,
                                    const DownloadBinaryFunc& download) {
    if (Status valid = CheckClusterDirectoryName(cluster); !valid) return std::unexpected(valid.error());

    const std::string archive = baseDir + "/kubeConfig-" + std::to_string(archiveNumber()) + ".zip";
    struct stat info{};
    if (::stat(baseDir.c_str(), &info) != 0) (void)platform::makeDirectories(baseDir, 0755);

    // Declared before the download, so the archive is removed after a failed unpacking as well as
    // after success.
    const RemoveOnExit removeArchive(archive);
    // The name is escaped for the URL only; the directory below uses it as given.
    if (Status fetched = download("/clusters/" + EscapePathSegment(cluster) + "/config", archive); !fetched) {
        return std::unexpected(fetched.error());
    }
    if (Status extracted = unzip(archive, baseDir); !extracted) return std::unexpected(extracted.error());

    std::string unpacked;
    for (const fs::directory_entry& entry : sortedEntries(baseDir)) {
        std::error_code error;
        const std::string name = entry.path().filename().native();
        // The archive itself, such as kubeConfig-42.zip, has the same prefix, hence the directory
        // test. That test follows links, so links are ruled out separately.
        if (name.starts_with("kubeConfig") && entry.is_directory(error) && !entry.is_symlink(error)) {
            unpacked = baseDir + "/" + name;
            break;
        }
    }
    if (unpacked.empty()) return fail("Unable to locate extracted configuration directory");
    trace::Logger().Println("Located unzipped directory: " + unpacked);

    const std::string destination = baseDir + "/" + std::string(cluster);
    std::error_code error;
    // A rename can't replace a directory that has contents, so the old one goes first. If
    // something of it remains, the rename fails and reports it.
    fs::remove_all(destination, error);
    fs::rename(unpacked, destination, error);
    if (error) return fail("Unable to extract config archive to desired location: " + destination);

    for (const fs::directory_entry& entry : sortedEntries(destination)) {
        // The first match in name order wins: with ca.pem and config.yml, the path of config.yml
        // is returned.
        const std::string name = entry.path().filename().native();
        if (name.find(".yml") != std::string::npos) return destination + "/" + name;
    }
    return fail("Unable to locate kube config in zip archive");
}

}  // namespace resources
