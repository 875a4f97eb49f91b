/*
 * Builds the home folder from environment variables and leaves kubectl's choice to
 * ChooseWindowsKubectlHome, which looks at the environment and the file system through the
 * callbacks passed here.
 */
#include "sdk/common/platform/home_dir.h"

#include <windows.h>

#include "sdk/common/platform/environment.h"
#include "sdk/common/platform/files.h"
#include "sdk/common/platform/kubectl_home.h"
#include "sdk/common/platform/paths.h"
#include "sdk/common/platform/wide_text_win32.h"

namespace platform {

std::string HomeDirectory() {
    // "C:" and "\Users\me" give "C:\Users\me". An unset variable adds nothing, so USERPROFILE is
    // used only when both are unset or empty.
    std::string home = GetEnvironment("HOMEDRIVE").value_or("") + GetEnvironment("HOMEPATH").value_or("");
    if (home.empty()) home = GetEnvironment("USERPROFILE").value_or("");
    return home;
}

std::string KubectlHomeDirectory() {
    return ChooseWindowsKubectlHome(KubectlHomeProbe{
        GetEnvironment,
        [](const std::string& home) { return FileExists(JoinPath({home, ".kube", "config"})); },
        FileExists,
        [](const std::string& path) {
            const DWORD attributes = ::GetFileAttributesW(Widen(path).c_str());
            return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
                   (attributes & FILE_ATTRIBUTE_READONLY) == 0;
        },
    });
}

}  // namespace platform
