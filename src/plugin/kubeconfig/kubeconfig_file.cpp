#include "plugin/kubeconfig/kubeconfig_file.h"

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

std::string absolute(const std::string& path) {
    std::error_code error;
    const fs::path full = fs::absolute(platform::toPath(path), error);
    return error ? path : platform::joinPath({platform::fromPath(full)});
}

// An existing file keeps its permissions, as kubectl leaves them; a new one
// holds credentials and is the owner's alone.
unsigned modeFor(const std::string& file) {
    std::error_code error;
    const fs::file_status status = fs::status(platform::toPath(file), error);
    if (error || !fs::exists(status)) return platform::OwnerOnlyFileMode;
    return static_cast<unsigned>(status.permissions()) & 07777u;
}

}  // namespace

Result<std::string> KubeConfigTarget() {
    if (const std::optional<std::string> list = platform::getEnvironment("KUBECONFIG")) {
        const std::vector<std::string> files = platform::splitPathList(*list);
        if (!files.empty()) return absolute(files.front());
    }
    const std::string home = platform::kubectlHomeDirectory();
    if (home.empty()) return fail("Unable to find your home directory for the kubeconfig file: set KUBECONFIG");
    return absolute(platform::joinPath({home, ".kube", "config"}));
}

Result<KubeConfigMerge> MergeIntoKubeConfig(const std::string& downloaded, const std::string& target,
                                            const MergeOptions& options, std::chrono::milliseconds lockWait) {
    const std::string folder = platform::fromPath(platform::toPath(target).parent_path());
    if (!folder.empty()) {
        if (auto made = platform::makeDirectories(folder, platform::OwnerOnlyDirectoryMode); !made) {
            return fail("Unable to create the folder of the kubeconfig file " + target + ": " + made.error().message);
        }
    }
    Result<file_helpers::LockFile> lock = file_helpers::LockFile::Acquire(target + ".lock", lockWait);
    if (!lock) return std::unexpected(lock.error());

    platform::FileResult<std::string> existing = platform::readFile(target);
    if (!existing && !existing.error().notFound()) {
        return fail("Unable to read the kubeconfig file " + target + ": " + existing.error().message);
    }
    platform::FileResult<std::string> source = platform::readFile(downloaded);
    if (!source) return fail("Unable to read the downloaded configuration: " + source.error().message);

    Result<MergedKubeConfig> merged = MergeKubeConfig({existing ? *existing : "", target},
                                                      {std::move(*source), absolute(downloaded)}, options);
    if (!merged) return std::unexpected(merged.error());
    if (auto written = platform::replaceFile(target, merged->text, modeFor(target)); !written) {
        return fail("Unable to write the kubeconfig file " + target + ": " + written.error().message);
    }
    return KubeConfigMerge{target, merged->currentContext};
}

Status UseExecCredentials(const std::string& file, const ExecCredentialCommand& exec) {
    platform::FileResult<std::string> text = platform::readFile(file);
    if (!text) return fail("Unable to read the downloaded configuration: " + text.error().message);
    Result<std::string> rewritten = WithExecCredentials({std::move(*text), file}, exec);
    if (!rewritten) return std::unexpected(rewritten.error());
    if (auto written = platform::replaceFile(file, *rewritten, platform::OwnerOnlyFileMode); !written) {
        return fail("Unable to write the kubeconfig file " + file + ": " + written.error().message);
    }
    return {};
}

}  // namespace kubeconfig
