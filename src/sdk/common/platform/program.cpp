#include "sdk/common/platform/program.h"

namespace platform {

namespace {
std::string programPath;
}

void SetProgramPath(const char* path) { programPath = path ? path : ""; }

std::string ExecutableName() {
    std::string path = programPath;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace platform
