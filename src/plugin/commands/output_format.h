#pragma once

// The format in which a command that shows service records writes them, as
// --json, -o/--output and --no-headers choose it.

#include <cstdint>
#include <optional>
#include <string_view>

#include "sdk/common/error.h"

namespace commands {

enum class Format : std::uint8_t {
    Table,  // messages, then the table or the detail lines (the default)
    Wide,   // the same with more columns, alone on standard output
    JSON,   // the service's answer as it came
    YAML,   // the same document as YAML
    Name,   // one name per line
};

struct Output {
    Format format = Format::Table;
    bool headers = true;  // the header line of table and wide

    // Whether standard output holds the records alone, every message going
    // to standard error.
    bool Alone() const { return format != Format::Table; }
    // Whether the records are the service's document (json, yaml).
    bool Document() const { return format == Format::JSON || format == Format::YAML; }
};

// The output the flags choose: the values of --output and -o when given
// (both given must agree), whether --json and --no-headers are on. The error
// is the usage error to show, naming the formats.
Result<Output> ChooseOutput(std::optional<std::string_view> output, std::optional<std::string_view> shortOutput,
                            bool json, bool noHeaders);

}  // namespace commands
