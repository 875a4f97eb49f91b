#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "sdk/common/error.h"

namespace trace {

// A trace logger. Callers pass finished text; each entry is written with one
// write and ends with exactly one newline. No time stamp, level or prefix.
class Printer {
public:
    virtual ~Printer() = default;
    virtual void Print(std::string_view text) = 0;
    virtual void Printf(std::string_view text) = 0;
    // Writes the operands separated by single spaces.
    virtual void Println(std::string_view text) = 0;
    void Println(std::string_view first, std::string_view second);
};

class PrinterCloser : public Printer {
public:
    virtual Status Close() = 0;
};

class NullLogger : public Printer {
public:
    void Print(std::string_view) override {}
    void Printf(std::string_view) override {}
    void Println(std::string_view) override {}
};

// "" and "false" (any case) give a NullLogger, "true" (any case) standard
// error, anything else is a file path to append to.
std::unique_ptr<Printer> NewLogger(std::string_view setting);
std::unique_ptr<PrinterCloser> NewFileLogger(const std::string& path);

// The process-wide logger; a NullLogger until the command run installs one.
Printer& Logger();
void SetLogger(std::unique_ptr<Printer> logger);
// Closes the installed logger when it can be closed.
void CloseLogger();

}  // namespace trace
