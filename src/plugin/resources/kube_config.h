#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "sdk/common/error.h"

namespace resources {

// Fetches the resource at a path below the service's base URL into a local
// file; on failure no file is left.
using DownloadBinaryFunc = std::function<Status(const std::string& path, const std::string& file)>;

// The cluster's directory below the base directory is deleted and replaced,
// so a name that is empty, "." or "..", or holds a path separator, is refused.
Status CheckClusterDirectoryName(std::string_view clusterNameOrID);

// Downloads the cluster's configuration archive into baseDir, extracts it,
// moves the extracted "kubeConfig..." directory to baseDir/<cluster> and
// returns the path of the YAML file in it.
Result<std::string> StoreKubeConfig(std::string_view clusterNameOrID, const std::string& baseDir,
                                    const DownloadBinaryFunc& download);

}  // namespace resources
