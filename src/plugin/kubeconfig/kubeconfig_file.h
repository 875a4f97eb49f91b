#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "plugin/kubeconfig/kubeconfig_merge.h"
#include "sdk/common/error.h"

namespace kubeconfig {

// The kubeconfig files kubectl reads, each once, absolute: those of
// KUBECONFIG, otherwise .kube/config in the user's home directory. The first
// is the one kubectl changes, and its entries win over those of the others.
// A chosen file (kubectl's --kubeconfig) is the only one.
Result<std::vector<std::string>> KubeConfigFiles(const std::string& chosen = "");

struct KubeConfigMerge {
    std::string file;  // absolute
    std::string context;
};

// How long a merge waits for another program's lock on the target.
inline constexpr std::chrono::milliseconds KubeConfigLockWait{2000};

// Merges the downloaded configuration into the first of `files` (the
// target) and makes its context the current one; the others are only read,
// for entries of the names the merge writes. The target (and its folder) is created owner-only
// when missing; an existing one keeps its permissions. The change is made
// under kubectl's lock file and written in one step: on any failure the
// target is as it was.
Result<KubeConfigMerge> MergeIntoKubeConfig(const std::string& downloaded, const std::vector<std::string>& files,
                                            const MergeOptions& options,
                                            std::chrono::milliseconds lockWait = KubeConfigLockWait);

struct KubeConfigRemoval {
    std::string file;  // absolute
    std::size_t removed = 0;
    std::string clearedCurrentContext;  // empty when the current context stays
};

// Removes from the file the entries a merge of the cluster wrote, under
// kubectl's lock, in one step; a missing file, or one without such entries,
// is left as it is.
Result<KubeConfigRemoval> RemoveFromKubeConfig(const std::string& file, const std::string& clusterID,
                                               std::chrono::milliseconds lockWait = KubeConfigLockWait);

// Rewrites the downloaded configuration file in place with each user entry
// running the exec command for its credentials (owner-only, written in one
// step).
Status UseExecCredentials(const std::string& file, const ExecCredentialCommand& exec);

}  // namespace kubeconfig
