#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace commands::cli {

// What a command's action sees of its command line.
class Context {
public:
    Context(std::string command, std::vector<std::string> args, std::map<std::string, std::string> values,
            std::function<void(const std::string&)> showHelp)
        : command_(std::move(command)), args_(std::move(args)), values_(std::move(values)), showHelp_(std::move(showHelp)) {}

    const std::string& CommandName() const { return command_; }
    // The positional arguments, in order.
    const std::vector<std::string>& Args() const { return args_; }
    // A flag's text; empty when the flag was not given or is not defined.
    std::string String(const std::string& name) const;
    // A switch's value; false when not given.
    bool Bool(const std::string& name) const;
    // A flag's text read as a 64-bit integer: "0x" hexadecimal, a leading
    // "0" octal, otherwise decimal, with optional sign; 0 when absent or not
    // such a number.
    std::int64_t Int(const std::string& name) const;
    // Prints the help of the named command.
    void ShowCommandHelp(const std::string& name) const { showHelp_(name); }

private:
    std::string command_;
    std::vector<std::string> args_;
    std::map<std::string, std::string> values_;
    std::function<void(const std::string&)> showHelp_;
};

// Reads text as a 64-bit integer with base detection; nothing when it is not one.
bool parseIntegerWithBase(const std::string& text, std::int64_t& value);

}  // namespace commands::cli
