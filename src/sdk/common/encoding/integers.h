#pragma once

// Whole integers read from text: the digits and at most a sign, nothing
// around them, and a value that fits the target type.

#include <cstdint>
#include <optional>
#include <string_view>

namespace encoding {

struct IntegerSyntax {
    // "0x" or "0X" for hexadecimal and a leading "0" for octal after the
    // sign; otherwise decimal.
    bool detectBase = false;
    // "+-5" reads as -5. Some older readers of the plug-in accept it, and a
    // value they once read must still read the same.
    bool minusAfterPlus = false;
};

// A signed integer may start with "+" or "-"; an unsigned one has no sign.
template <class Integer>
std::optional<Integer> ParseInteger(std::string_view text, IntegerSyntax syntax = {});

extern template std::optional<std::int64_t> ParseInteger(std::string_view, IntegerSyntax);
extern template std::optional<std::uint64_t> ParseInteger(std::string_view, IntegerSyntax);

}  // namespace encoding
