#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "sdk/common/error.h"

namespace kubeconfig {

// Fetches the resource at a path below the service's base URL into a local
// file; on failure no file is left.
using DownloadBinaryFunc = std::function<Status(const std::string& path, const std::string& file)>;

// The cluster's directory below the base directory is deleted and replaced,
// so a name that is empty, "." or "..", or holds a path separator, is refused.
Status CheckClusterDirectoryName(std::string_view clusterNameOrID);

// Downloads the cluster's configuration archive into a new folder of this
// call's own below baseDir, extracts it there, moves the extracted
// "kubeConfig..." directory to baseDir/<cluster> in place of the old one and
// returns the path of the YAML file in it. In the names of that folder and
// file, the characters that would split the path in KUBECONFIG or be
// expanded by the shell are escaped (platform::PathListBreakingCharacters). The call's folder, with the
// archive, is gone when it returns, and also when an interrupt ends the
// process meanwhile.
Result<std::string> StoreKubeConfig(std::string_view clusterNameOrID, const std::string& baseDir,
                                    const DownloadBinaryFunc& download);

// Removes the folder StoreKubeConfig made for the cluster below baseDir, if
// there is one; a name it would refuse removes nothing.
void RemoveStoredKubeConfig(std::string_view clusterNameOrID, const std::string& baseDir);

}  // namespace kubeconfig
