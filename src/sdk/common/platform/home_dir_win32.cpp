#include "sdk/common/platform/home_dir.h"

#include <windows.h>

#include "sdk/common/platform/environment.h"
#include "sdk/common/platform/files.h"
#include "sdk/common/platform/kubectl_home.h"
#include "sdk/common/platform/paths.h"
#include "sdk/common/platform/wide_text_win32.h"

namespace platform {

std::string homeDirectory() {
    std::string home = getEnvironment("HOMEDRIVE").value_or("") + getEnvironment("HOMEPATH").value_or("");
    if (home.empty()) home = getEnvironment("USERPROFILE").value_or("");
    return home;
}

std::string kubectlHomeDirectory() {
    return chooseWindowsKubectlHome(KubectlHomeProbe{
        getEnvironment,
        [](const std::string& home) { return fileExists(joinPath({home, ".kube", "config"})); },
        fileExists,
        [](const std::string& path) {
            const DWORD attributes = ::GetFileAttributesW(widen(path).c_str());
            return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
                   (attributes & FILE_ATTRIBUTE_READONLY) == 0;
        },
    });
}

}  // namespace platform
