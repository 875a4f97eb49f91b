#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "plugin/commands/cli/flag.h"

namespace commands::cli {

// What a command's action sees of its command line. Its flags are read
// through the constants the command declares them with; reading one the
// command did not declare is a programming error (an assertion in Debug
// builds, an absent flag otherwise).
class Context {
public:
    Context(std::string command, std::span<const Flag> declared, std::vector<std::string> args,
            std::map<std::string, std::string> values, std::function<void(const std::string&)> showHelp)
        : command_(std::move(command)),
          declared_(declared),
          args_(std::move(args)),
          values_(std::move(values)),
          showHelp_(std::move(showHelp)) {}

    const std::string& CommandName() const { return command_; }
    // The positional arguments, in order.
    const std::vector<std::string>& Args() const { return args_; }
    // A flag's text; empty when the flag was not given.
    std::string String(const Flag& flag) const;
    // Whether the flag was given, with an empty value too.
    bool Given(const Flag& flag) const { return given(flag) != nullptr; }
    // A switch's value; false when not given.
    bool Bool(const Flag& flag) const;
    // A flag's text read as a 64-bit integer: "0x" hexadecimal, a leading
    // "0" octal, otherwise decimal, with optional sign; 0 when absent or not
    // such a number.
    std::int64_t Int(const Flag& flag) const;
    // Whether the command declares the flag.
    bool Declares(const Flag& flag) const;
    // The names of the flags read so far, given or not.
    const std::set<std::string_view>& FlagsRead() const { return read_; }
    // Prints the help of the named command.
    void ShowCommandHelp(const std::string& name) const { showHelp_(name); }

private:
    const std::string* given(const Flag& flag) const;

    std::string command_;
    std::span<const Flag> declared_;
    std::vector<std::string> args_;
    std::map<std::string, std::string> values_;
    std::function<void(const std::string&)> showHelp_;
    mutable std::set<std::string_view> read_;
};

}  // namespace commands::cli
