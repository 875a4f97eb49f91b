/*
 * Finds the home folder from the environment first and the password database second, and gives
 * kubectl the same answer.
 */
#include "sdk/common/platform/home_dir.h"

#include <pwd.h>
#include <unistd.h>

#include <vector>

#include "sdk/common/platform/environment.h"

namespace platform {

std::string HomeDirectory() {
    if (std::optional<std::string> home = GetNonEmptyEnvironment("HOME")) return *home;

    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf returns -1 when it has no limit to report; 16384 bytes are used then.
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr) {
        return found->pw_dir;
    }
    return "";
}

std::string KubectlHomeDirectory() { return HomeDirectory(); }

}  // namespace platform
