#include "sdk/common/platform/paths.h"

#include <filesystem>

namespace platform {

std::string joinPath(std::initializer_list<std::string_view> parts) {
    // Concatenate first: a later part that starts with a separator continues
    // the path rather than replacing it.
    std::string joined;
    for (std::string_view part : parts) {
        if (part.empty()) continue;
        if (!joined.empty()) joined += '/';
        joined += part;
    }
    if (joined.empty()) return "";
    std::string clean = std::filesystem::path(joined).lexically_normal().string();
    while (clean.size() > 1 && clean.back() == '/') clean.pop_back();
    return clean;
}

}  // namespace platform
