#pragma once

// Merging a downloaded cluster configuration into a kubeconfig file, the
// way kubectl's own "config set-..." commands leave it: entries of the same
// name replaced, others kept, unknown keys kept.

#include <string>

#include "sdk/common/error.h"

namespace resources {

struct KubeConfigText {
    std::string text;
    std::string path;  // named in errors; relative file names of the downloaded one are resolved against its folder
};

struct MergedKubeConfig {
    std::string text;
    std::string currentContext;
};

// The target's text (empty for a file that does not exist yet) with the
// downloaded file's clusters, users and contexts merged in, its relative
// file names made absolute, and its context made the current one. A file
// that is not a kubeconfig mapping fails with a message naming it.
Result<MergedKubeConfig> MergeKubeConfig(const KubeConfigText& target, const KubeConfigText& downloaded);

}  // namespace resources
