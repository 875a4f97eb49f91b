/*
 * Names the system and builds the line that sets a variable, with the platform's form chosen at
 * compile time. Only the value is examined for quoting; the name goes in as given, so it must
 * already suit the shell.
 */
#include "sdk/common/platform/shell.h"

namespace platform {

namespace {

#if defined(_WIN32)
// Characters cmd.exe treats specially outside quotes.
bool needsQuoting(std::string_view value) { return value.find_first_of("&|<>^()\" ") != std::string_view::npos; }
#else
// Characters that need no quoting in a POSIX shell word.
bool isPlainShellCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("/._-+,:@%=").find(c) != std::string_view::npos;
}

std::string singleQuoted(std::string_view value) {
    std::string quoted = "'";
    for (char c : value) {
        // Nothing can be escaped inside single quotes, so a quote closes the word, adds an escaped
        // quote and opens it again: it's becomes 'it'\''s'.
        if (c == '\'') quoted += "'\\''";
        else quoted += c;
    }
    return quoted + "'";
}
#endif

}  // namespace

std::string OperatingSystemName() {
#if defined(_WIN32)
    return "windows";
#elif defined(__APPLE__)
    return "darwin";
#elif defined(__linux__)
    return "linux";
#else
    return "unix";
#endif
}

std::string SetEnvironmentCommand(std::string_view name, std::string_view value) {
    const std::string assignment = std::string(name) + "=";
#if defined(_WIN32)
    // The quotes enclose the whole assignment because cmd.exe would keep quotes around the value
    // alone as part of it.
    if (needsQuoting(value)) return "SET \"" + assignment + std::string(value) + "\"";
    return "SET " + assignment + std::string(value);
#else
    for (char c : value) {
        if (!isPlainShellCharacter(c)) return "export " + assignment + singleQuoted(value);
    }
    return "export " + assignment + std::string(value);
#endif
}

}  // namespace platform
