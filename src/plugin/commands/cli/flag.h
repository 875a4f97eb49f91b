#pragma once

#include <string_view>

namespace commands::cli {

// A flag of a command, declared once as a constant that both the command's
// entry and its run function use.
struct Flag {
    std::string_view name;  // without dashes
    bool takesValue = false;
    std::string_view helpId = {};  // the message id of its help text
};

constexpr Flag SwitchFlag(std::string_view name, std::string_view helpId) { return {name, false, helpId}; }
constexpr Flag ValueFlag(std::string_view name, std::string_view helpId) { return {name, true, helpId}; }

}  // namespace commands::cli
