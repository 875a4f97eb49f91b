/*
 * Converts, joins and vets path text. JoinPath and ParentPath take their text into the library's
 * path type through ToPath and back through FromPath. RelativePathInside works on the text itself
 * instead, because it must apply either system's rules whatever system it runs on; under the
 * Windows rules it also consults IsWindowsDeviceName.
 */
#include "sdk/common/platform/paths.h"

#include <vector>

namespace platform {

// preferred_separator is a wide character on Windows, hence the cast.
char PathSeparator() { return static_cast<char>(std::filesystem::path::preferred_separator); }

std::filesystem::path ToPath(std::string_view utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string FromPath(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

std::string ParentPath(std::string_view path) { return FromPath(ToPath(path).parent_path()); }

PathRules NativePathRules() { return PathSeparator() == '\\' ? PathRules::Windows : PathRules::Posix; }

namespace {

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// upperCase must already be in capitals: only text is folded, and only a to z, so the locale plays
// no part.
bool sameLetters(std::string_view text, std::string_view upperCase) {
    if (text.size() != upperCase.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (upper(text[i]) != upperCase[i]) return false;
    }
    return true;
}

// The port number after "COM" or "LPT": 1 to 9, or a superscript one, two or
// three in UTF-8, which Windows reads as the same digit.
bool isPortNumber(std::string_view digit) {
    if (digit.size() == 1) return digit[0] >= '1' && digit[0] <= '9';
    return digit == "\xC2\xB9" || digit == "\xC2\xB2" || digit == "\xC2\xB3";
}

}  // namespace

bool IsWindowsDeviceName(std::string_view part) {
    // Windows looks only at what comes before the first dot (or stream
    // colon), less trailing spaces: "nul.tar.gz" and "NUL .yml" are NUL.
    std::string_view base = part.substr(0, part.find_first_of(".:"));
    while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
    for (std::string_view device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"}) {
        if (sameLetters(base, device)) return true;
    }
    // At least one byte must follow the three letters, so a bare "LPT" is no device. "COM10" gets
    // past this, but its "10" is no port number.
    if (base.size() < 4) return false;
    const std::string_view prefix = base.substr(0, 3);
    return (sameLetters(prefix, "COM") || sameLetters(prefix, "LPT")) && isPortNumber(base.substr(3));
}

std::optional<std::string> RelativePathInside(std::string_view name) {
    return RelativePathInside(name, NativePathRules());
}

std::optional<std::string> RelativePathInside(std::string_view name, PathRules rules) {
    const bool windowsNames = rules == PathRules::Windows;
    const std::string_view separators = windowsNames ? "/\\" : "/";
    const char separator = windowsNames ? '\\' : '/';
    // Tested up front because the loop skips empty parts: "/etc" would otherwise come out as
    // "etc".
    if (!name.empty() && separators.find(name.front()) != std::string_view::npos) return std::nullopt;
    std::vector<std::string_view> parts;
    while (!name.empty()) {
        const std::size_t end = name.find_first_of(separators);
        const std::string_view part = name.substr(0, end);
        name = end == std::string_view::npos ? std::string_view() : name.substr(end + 1);
        // Comes before ".." is resolved, so "NUL/../a" is refused although the device would drop
        // out of the result.
        if (windowsNames && (part.find(':') != std::string_view::npos || IsWindowsDeviceName(part))) {
            return std::nullopt;
        }
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            // Climbing out is refused at once, even if later parts would lead back in:
            // "a/../../a/b" fails at its second "..".
            if (parts.empty()) return std::nullopt;
            parts.pop_back();
            continue;
        }
        parts.push_back(part);
    }
    std::string path;
    for (std::string_view part : parts) {
        if (!path.empty()) path += separator;
        path += part;
    }
    return path;
}

std::string JoinPath(std::initializer_list<std::string_view> parts) {
    // Concatenate first: a later part that starts with a separator continues
    // the path rather than replacing it.
    const char separator = PathSeparator();
    std::string joined;
    for (std::string_view part : parts) {
        if (part.empty()) continue;
        if (!joined.empty()) joined += separator;
        joined += part;
    }
    if (joined.empty()) return "";
    // lexically_normal keeps a trailing separator ("a/b/"), so the loop below strips it, but
    // leaves "/" and a drive root such as "C:\" whole. Parts that cancel out, such as "a" and
    // "..", give "." rather than "".
    std::string clean = FromPath(ToPath(joined).lexically_normal());
    const auto isSeparator = [](char c) { return c == '/' || c == static_cast<char>(std::filesystem::path::preferred_separator); };
    while (clean.size() > 1 && isSeparator(clean.back()) && !(clean.size() == 3 && clean[1] == ':')) clean.pop_back();
    return clean;
}

}  // namespace platform
