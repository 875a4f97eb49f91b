/*
 * Reads each text of one table with the syntax and signedness its row names, and compares the
 * outcome as decimal text. Signed and unsigned results can so share a table, although their ranges
 * differ. A row that wants null expects the parser to refuse the text, which is distinct from
 * reading a zero.
 */
#include "sdk/common/encoding/integers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

namespace {

constexpr encoding::IntegerSyntax Decimal{};
constexpr encoding::IntegerSyntax WithBase{.detectBase = true};
// Leaves base detection off, and accepts just the one extra form: "+-3" is read, while "-+3" and
// "+--3" are still refused.
constexpr encoding::IntegerSyntax Lenient{.minusAfterPlus = true};

TEST(Integers, ReadsEachSyntaxWithinTheTargetRange) {
    struct Case {
        const char* text;
        encoding::IntegerSyntax syntax;
        const char* want;  // the value read; null: refused
        bool isUnsigned = false;
    };
    // The limits are tried in pairs, the last value that fits and the first that does not. In
    // octal, 1 and twenty-one zeros is 8^21, or 2^63, so with a minus it is exactly the lowest
    // signed value. "08" is refused because 8 is no octal digit, and "0x" because nothing follows
    // the prefix.
    const Case cases[] = {
        {"42", Decimal, "42"},
        {"+42", Decimal, "42"},
        {"-42", Decimal, "-42"},
        {"007", Decimal, "7"},
        {"0x10", Decimal, nullptr},
        {"", Decimal, nullptr},
        {"+", Decimal, nullptr},
        {"-", Decimal, nullptr},
        {"+-3", Decimal, nullptr},
        {"-+3", Decimal, nullptr},
        {"--3", Decimal, nullptr},
        {"++3", Decimal, nullptr},
        {" 3", Decimal, nullptr},
        {"3 ", Decimal, nullptr},
        {"3.0", Decimal, nullptr},
        {"9223372036854775807", Decimal, "9223372036854775807"},
        {"9223372036854775808", Decimal, nullptr},
        {"-9223372036854775808", Decimal, "-9223372036854775808"},
        {"-9223372036854775809", Decimal, nullptr},
        {"99999999999999999999999", Decimal, nullptr},

        {"+-3", Lenient, "-3"},
        {"+--3", Lenient, nullptr},
        {"+-", Lenient, nullptr},
        {"-+3", Lenient, nullptr},
        {"+-9223372036854775808", Lenient, "-9223372036854775808"},

        {"0x10", WithBase, "16"},
        {"0XfF", WithBase, "255"},
        {"-0x10", WithBase, "-16"},
        {"+010", WithBase, "8"},
        {"0", WithBase, "0"},
        {"-0", WithBase, "0"},
        {"08", WithBase, nullptr},
        {"0x", WithBase, nullptr},
        {"0x-1", WithBase, nullptr},
        {"0x+1", WithBase, nullptr},
        {"+-3", WithBase, nullptr},
        {"0x7fffffffffffffff", WithBase, "9223372036854775807"},
        {"0x8000000000000000", WithBase, nullptr},
        {"-0x8000000000000000", WithBase, "-9223372036854775808"},
        {"-01000000000000000000000", WithBase, "-9223372036854775808"},

        {"18446744073709551615", Decimal, "18446744073709551615", true},
        {"18446744073709551616", Decimal, nullptr, true},
        {"0", Decimal, "0", true},
        {"+5", Decimal, nullptr, true},
        {"-5", Decimal, nullptr, true},
        {"", Decimal, nullptr, true},
    };
    for (const Case& c : cases) {
        // The syntax is part of the trace because the same text, such as "+-3", appears in several
        // rows with different outcomes.
        SCOPED_TRACE(std::string(c.text) + (c.syntax.detectBase ? " with base" : "") +
                     (c.syntax.minusAfterPlus ? " lenient" : "") + (c.isUnsigned ? " unsigned" : ""));
        // Stays empty when the parser refuses, to match the nullopt made from a null want.
        std::optional<std::string> read;
        if (c.isUnsigned) {
            if (const auto value = encoding::ParseInteger<std::uint64_t>(c.text, c.syntax)) read = std::to_string(*value);
        } else if (const auto value = encoding::ParseInteger<std::int64_t>(c.text, c.syntax)) {
            read = std::to_string(*value);
        }
        EXPECT_EQ(read, c.want ? std::optional<std::string>(c.want) : std::nullopt);
    }
}

}  // namespace
