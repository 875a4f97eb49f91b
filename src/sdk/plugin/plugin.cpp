/*
 * Joins a command's namespace with its name or alias, writes versions as text and reads the build
 * number in use.
 */
#include "sdk/plugin/plugin.h"

#include "sdk/common/encoding/integers.h"

namespace pluginsdk {

std::string DynamicBuildNumber;

namespace {

std::string_view trimSpace(std::string_view s) {
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
    while (!s.empty() && space(s.front())) s.remove_prefix(1);
    while (!s.empty() && space(s.back())) s.remove_suffix(1);
    return s;
}

// Trimming drops the joining space when one part is empty: "" and "help" give "help".
std::string joinName(const std::string& ns, const std::string& name) {
    return std::string(trimSpace(ns + " " + name));
}

}  // namespace

std::string VersionType::String() const {
    return std::to_string(Major) + "." + std::to_string(Minor) + "." + std::to_string(Build);
}

std::string Command::FullName() const { return joinName(Namespace, Name); }

// The full name comes first; without the check an empty alias would add the bare namespace.
std::vector<std::string> Command::FullNames() const {
    std::vector<std::string> names{FullName()};
    if (!Alias.empty()) names.push_back(joinName(Namespace, Alias));
    return names;
}

std::int64_t BuildNumber() {
    // The default is stored in the global, so later readers of it see "10000" too.
    if (DynamicBuildNumber.empty()) DynamicBuildNumber = "10000";
    return encoding::ParseInteger<std::int64_t>(DynamicBuildNumber, {.minusAfterPlus = true}).value_or(0);
}

}  // namespace pluginsdk
