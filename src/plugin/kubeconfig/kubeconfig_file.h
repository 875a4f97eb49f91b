#pragma once

#include <chrono>
#include <string>

#include "plugin/kubeconfig/kubeconfig_merge.h"
#include "sdk/common/error.h"

namespace kubeconfig {

// The kubeconfig file that kubectl reads first and changes: the first entry
// of KUBECONFIG, otherwise .kube/config in the user's home directory.
Result<std::string> KubeConfigTarget();

struct KubeConfigMerge {
    std::string file;  // absolute
    std::string context;
};

// How long a merge waits for another program's lock on the target.
inline constexpr std::chrono::milliseconds KubeConfigLockWait{2000};

// Merges the downloaded configuration into the target file and makes its
// context the current one. The target (and its folder) is created owner-only
// when missing; an existing one keeps its permissions. The change is made
// under kubectl's lock file and written in one step: on any failure the
// target is as it was.
Result<KubeConfigMerge> MergeIntoKubeConfig(const std::string& downloaded, const std::string& target,
                                            const MergeOptions& options,
                                            std::chrono::milliseconds lockWait = KubeConfigLockWait);

// Rewrites the downloaded configuration file in place with each user entry
// running the exec command for its credentials (owner-only, written in one
// step).
Status UseExecCredentials(const std::string& file, const ExecCredentialCommand& exec);

}  // namespace kubeconfig
