/*
 * Finds the kubeconfig files to work on and applies the merge, the removal and the exec rewrite,
 * which themselves work on text, to files on disk. Merging and removing follow the same order:
 * take the lock beside the target, read, compute the new text in memory, then replace the file.
 * The lock object lives until the function returns, so the text that is changed is the text read
 * under that lock. The exec rewrite works on the downloaded file and takes no lock.
 */
#include "plugin/kubeconfig/kubeconfig_file.h"

#include <algorithm>
#include <filesystem>

#include "plugin/kubeconfig/kubeconfig_merge.h"
#include "sdk/common/file_helpers/lock_file.h"
#include "sdk/common/platform/environment.h"
#include "sdk/common/platform/files.h"
#include "sdk/common/platform/home_dir.h"
#include "sdk/common/platform/path_list.h"
#include "sdk/common/platform/paths.h"

namespace kubeconfig {

namespace fs = std::filesystem;

namespace {

// Resolves a relative path against the current directory; the file need not exist. If that fails,
// the path comes back as it was given.
std::string absolute(const std::string& path) {
    std::error_code error;
    const fs::path full = fs::absolute(platform::ToPath(path), error);
    return error ? path : platform::JoinPath({platform::FromPath(full)});
}

// An existing file keeps its permissions, as kubectl leaves them; a new one
// holds credentials and is the owner's alone.
unsigned modeFor(const std::string& file) {
    std::error_code error;
    const fs::file_status status = fs::status(platform::ToPath(file), error);
    // A status that cannot be read is treated like a missing file and gives the stricter mode.
    if (error || !fs::exists(status)) return platform::OwnerOnlyFileMode;
    return static_cast<unsigned>(status.permissions()) & 07777u;
}

}  // namespace

// The sources are tried in order: the chosen file, KUBECONFIG, then the home directory. On success
// the list holds at least one file, which MergeIntoKubeConfig depends on.
Result<std::vector<std::string>> KubeConfigFiles(const std::string& chosen) {
    if (!chosen.empty()) return std::vector<std::string>{absolute(chosen)};
    std::vector<std::string> files;
    if (const std::optional<std::string> list = platform::GetEnvironment("KUBECONFIG")) {
        for (const std::string& file : platform::SplitPathList(*list)) {
            std::string full = absolute(file);
            // Compared after being made absolute, so a relative and an absolute spelling can
            // match. The first occurrence stays, which keeps the precedence: a, b, a becomes a, b.
            if (std::find(files.begin(), files.end(), full) == files.end()) files.push_back(std::move(full));
        }
        // A KUBECONFIG that is set but yields no file falls through to the home directory.
        if (!files.empty()) return files;
    }
    const std::string home = platform::KubectlHomeDirectory();
    if (home.empty()) return Fail("Unable to find your home directory for the kubeconfig file: set KUBECONFIG");
    return std::vector<std::string>{absolute(platform::JoinPath({home, ".kube", "config"}))};
}

Result<KubeConfigMerge> MergeIntoKubeConfig(const std::string& downloaded, const std::vector<std::string>& files,
                                            const MergeOptions& options, std::chrono::milliseconds lockWait) {
    // The list must not be empty, since front() of an empty vector is undefined.
    const std::string& target = files.front();
    const std::string folder = platform::FromPath(platform::ToPath(target).parent_path());
    // The folder has to exist before the lock is taken, because the lock file is created in it.
    if (!folder.empty()) {
        if (auto made = platform::MakeDirectories(folder, platform::OwnerOnlyDirectoryMode); !made) {
            return Fail("Unable to create the folder of the kubeconfig file " + target + ": " + made.error().message);
        }
    }
    Result<file_helpers::LockFile> lock = file_helpers::LockFile::Acquire(target + ".lock", lockWait);
    if (!lock) return std::unexpected(lock.error());

    platform::FileResult<std::string> existing = platform::ReadFile(target);
    // Only a missing target may count as empty text. Going on after any other read error would
    // write a file without the user's entries.
    if (!existing && !existing.error().NotFound()) {
        return Fail("Unable to read the kubeconfig file " + target + ": " + existing.error().message);
    }
    // kubectl skips a file of the list that does not exist.
    std::vector<KubeConfigText> others;
    // Starts at 1, because the first file is the target read above.
    for (std::size_t i = 1; i < files.size(); ++i) {
        platform::FileResult<std::string> other = platform::ReadFile(files[i]);
        if (!other && other.error().NotFound()) continue;
        if (!other) return Fail("Unable to read the kubeconfig file " + files[i] + ": " + other.error().message);
        others.push_back({std::move(*other), files[i]});
    }
    platform::FileResult<std::string> source = platform::ReadFile(downloaded);
    if (!source) return Fail("Unable to read the downloaded configuration: " + source.error().message);

    // The downloaded path is made absolute because the merge resolves relative file names against
    // its folder, and the results must hold from anywhere.
    Result<MergedKubeConfig> merged = MergeKubeConfig({existing ? *existing : "", target},
                                                      {std::move(*source), absolute(downloaded)}, options, others);
    if (!merged) return std::unexpected(merged.error());
    // The mode is taken before the replacement, while the old file is still there to read it from.
    if (auto written = platform::ReplaceFileContents(target, merged->text, modeFor(target)); !written) {
        return Fail("Unable to write the kubeconfig file " + target + ": " + written.error().message);
    }
    return KubeConfigMerge{target, merged->context};
}

Result<KubeConfigRemoval> RemoveFromKubeConfig(const std::string& file, const std::string& clusterID,
                                               std::chrono::milliseconds lockWait) {
    const std::string target = absolute(file);
    KubeConfigRemoval removal{target, 0, ""};
    std::error_code error;
    // A missing file returns before a lock is tried. If the check itself fails, the code goes on,
    // so that a later step reports the reason.
    if (!fs::exists(platform::ToPath(target), error) && !error) return removal;
    Result<file_helpers::LockFile> lock = file_helpers::LockFile::Acquire(target + ".lock", lockWait);
    if (!lock) return std::unexpected(lock.error());
    platform::FileResult<std::string> existing = platform::ReadFile(target);
    // The file may have gone while this call waited for the lock.
    if (!existing && existing.error().NotFound()) return removal;
    if (!existing) return Fail("Unable to read the kubeconfig file " + target + ": " + existing.error().message);
    Result<PrunedKubeConfig> pruned = RemoveClusterEntries({*existing, target}, clusterID);
    if (!pruned) return std::unexpected(pruned.error());
    // Skipping the write keeps the file's comments and layout, which a rewrite from parsed YAML
    // would not.
    if (pruned->removed == 0) return removal;
    if (auto written = platform::ReplaceFileContents(target, pruned->text, modeFor(target)); !written) {
        return Fail("Unable to write the kubeconfig file " + target + ": " + written.error().message);
    }
    // Filled in only after the write succeeded, so the counts describe what is on disk.
    removal.removed = pruned->removed;
    removal.clearedCurrentContext = pruned->clearedCurrentContext;
    return removal;
}

Status UseExecCredentials(const std::string& file, const ExecCredentialCommand& exec) {
    platform::FileResult<std::string> text = platform::ReadFile(file);
    if (!text) return Fail("Unable to read the downloaded configuration: " + text.error().message);
    Result<std::string> rewritten = WithExecCredentials({std::move(*text), file}, exec);
    if (!rewritten) return std::unexpected(rewritten.error());
    // The mode is fixed here, unlike in the merge and the removal, which keep the mode an existing
    // file has.
    if (auto written = platform::ReplaceFileContents(file, *rewritten, platform::OwnerOnlyFileMode); !written) {
        return Fail("Unable to write the kubeconfig file " + file + ": " + written.error().message);
    }
    return {};
}

}  // namespace kubeconfig
