#pragma once

#include <string>

namespace platform {

// The user's home directory, otherwise "". POSIX: $HOME when set and not
// empty, otherwise the effective user's entry in the password database.
// Windows: HOMEDRIVE and HOMEPATH joined without a separator, or when that is
// empty USERPROFILE.
std::string HomeDirectory();

// The home folder whose ".kube/config" kubectl reads when KUBECONFIG is not
// set, so that a configuration written there is the one kubectl uses.
// POSIX: HomeDirectory(). Windows: kubectl's own choice among HOME,
// HOMEDRIVE+HOMEPATH and USERPROFILE (chooseWindowsKubectlHome), which
// can differ from HomeDirectory().
std::string KubectlHomeDirectory();

}  // namespace platform
