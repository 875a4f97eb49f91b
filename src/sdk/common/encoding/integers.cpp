/*
 * Takes the sign off first, then the base prefix, and reads what is left as an unsigned 64-bit
 * magnitude, which is checked against the target's range last. The order lets "-0x10" read as -16.
 * Every refusal gives nullopt.
 */
#include "sdk/common/encoding/integers.h"

#include <charconv>
#include <limits>
#include <type_traits>

namespace encoding {

template <class Integer>
std::optional<Integer> ParseInteger(std::string_view text, IntegerSyntax syntax) {
    bool negative = false;
    if constexpr (std::is_signed_v<Integer>) {
        if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
            negative = text[0] == '-';
            text.remove_prefix(1);
            if (!negative && syntax.minusAfterPlus && !text.empty() && text[0] == '-') {
                negative = true;
                text.remove_prefix(1);
            }
        }
    }
    int base = 10;
    // A lone "0" stays decimal, as removing it would leave no digits.
    if (syntax.detectBase && text.size() > 1 && text[0] == '0') {
        const bool hex = text[1] == 'x' || text[1] == 'X';
        base = hex ? 16 : 8;
        text.remove_prefix(hex ? 2 : 1);
    }
    if (text.empty()) return std::nullopt;
    // Read without a sign, so that a second sign is refused by the reader.
    std::uint64_t magnitude = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), magnitude, base);
    // Refuses a value beyond 64 bits, and text the reader did not use up, as in "3.0".
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    constexpr auto largest = static_cast<std::uint64_t>(std::numeric_limits<Integer>::max());
    if (!negative) {
        if (magnitude > largest) return std::nullopt;
        return static_cast<Integer>(magnitude);
    }
    // A signed type reaches one further below zero. Subtracting as unsigned avoids overflow at the
    // minimum.
    if (magnitude > largest + 1) return std::nullopt;
    return static_cast<Integer>(0 - magnitude);
}

template std::optional<std::int64_t> ParseInteger(std::string_view, IntegerSyntax);
template std::optional<std::uint64_t> ParseInteger(std::string_view, IntegerSyntax);

}  // namespace encoding
