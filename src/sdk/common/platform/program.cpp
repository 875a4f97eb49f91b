/*
 * Keeps the start path in one string, empty until SetProgramPath runs, so ExecutableName gives ""
 * before then.
 */
#include "sdk/common/platform/program.h"

#include "sdk/common/platform/paths.h"

namespace platform {

namespace {
std::string programPath;
}

void SetProgramPath(const char* path) { programPath = path ? path : ""; }

std::string ExecutableName() {
    const std::string separators = {'/', PathSeparator()};
    // Trailing separators go first, as "/bin/tool/" would otherwise give an empty name.
    std::string path = programPath;
    while (path.size() > 1 && separators.find(path.back()) != std::string::npos) path.pop_back();
    const auto slash = path.find_last_of(separators);
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace platform
