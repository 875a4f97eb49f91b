#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// What kubectl's choice of its home folder on Windows looks at: the
// environment, and the file system as it answers for a path.
struct KubectlHomeProbe {
    std::function<std::optional<std::string>(std::string_view name)> environment;
    // Whether "<home>\.kube\config" exists (a file or anything else).
    std::function<bool(const std::string& home)> holdsKubeConfig;
    std::function<bool(const std::string& path)> exists;
    // A folder whose read-only attribute is not set.
    std::function<bool(const std::string& path)> writableFolder;
};

// The folder whose ".kube\config" kubectl reads on Windows when KUBECONFIG
// is not set. Of HOME, HOMEDRIVE followed by HOMEPATH (both set), and
// USERPROFILE, each counted only when not empty: the first that holds a
// ".kube\config"; else, taken in the order HOME, USERPROFILE,
// HOMEDRIVE+HOMEPATH, the first writable folder, else the first that
// exists, else the first that is set; "" when none is.
std::string ChooseWindowsKubectlHome(const KubectlHomeProbe& probe);

}  // namespace platform
