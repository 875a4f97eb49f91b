#include "sdk/common/platform/home_dir.h"

#include "sdk/common/platform/environment.h"

namespace platform {

std::string homeDirectory() {
    std::string home = getEnvironment("HOMEDRIVE").value_or("") + getEnvironment("HOMEPATH").value_or("");
    if (home.empty()) home = getEnvironment("USERPROFILE").value_or("");
    return home;
}

}  // namespace platform
