#include "sdk/common/platform/paths.h"

#include <vector>

namespace platform {

char pathSeparator() { return static_cast<char>(std::filesystem::path::preferred_separator); }

std::filesystem::path toPath(std::string_view utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string fromPath(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

std::string parentPath(std::string_view path) { return fromPath(toPath(path).parent_path()); }

std::optional<std::string> relativePathInside(std::string_view name) {
    const bool windowsNames = pathSeparator() == '\\';
    const std::string_view separators = windowsNames ? "/\\" : "/";
    if (!name.empty() && separators.find(name.front()) != std::string_view::npos) return std::nullopt;
    std::vector<std::string_view> parts;
    while (!name.empty()) {
        const std::size_t end = name.find_first_of(separators);
        const std::string_view part = name.substr(0, end);
        name = end == std::string_view::npos ? std::string_view() : name.substr(end + 1);
        if (windowsNames && part.find(':') != std::string_view::npos) return std::nullopt;
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            if (parts.empty()) return std::nullopt;
            parts.pop_back();
            continue;
        }
        parts.push_back(part);
    }
    std::string path;
    for (std::string_view part : parts) {
        if (!path.empty()) path += pathSeparator();
        path += part;
    }
    return path;
}

std::string joinPath(std::initializer_list<std::string_view> parts) {
    // Concatenate first: a later part that starts with a separator continues
    // the path rather than replacing it.
    const char separator = pathSeparator();
    std::string joined;
    for (std::string_view part : parts) {
        if (part.empty()) continue;
        if (!joined.empty()) joined += separator;
        joined += part;
    }
    if (joined.empty()) return "";
    std::string clean = fromPath(toPath(joined).lexically_normal());
    const auto isSeparator = [](char c) { return c == '/' || c == static_cast<char>(std::filesystem::path::preferred_separator); };
    while (clean.size() > 1 && isSeparator(clean.back()) && !(clean.size() == 3 && clean[1] == ':')) clean.pop_back();
    return clean;
}

}  // namespace platform
