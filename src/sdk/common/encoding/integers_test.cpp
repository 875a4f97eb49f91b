#include "sdk/common/encoding/integers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

namespace {

constexpr encoding::IntegerSyntax decimal{};
constexpr encoding::IntegerSyntax withBase{.detectBase = true};
constexpr encoding::IntegerSyntax lenient{.minusAfterPlus = true};

TEST(Integers, ReadsEachSyntaxWithinTheTargetRange) {
    struct Case {
        const char* text;
        encoding::IntegerSyntax syntax;
        const char* want;  // the value read; null: refused
        bool isUnsigned = false;
    };
    const Case cases[] = {
        {"42", decimal, "42"},
        {"+42", decimal, "42"},
        {"-42", decimal, "-42"},
        {"007", decimal, "7"},
        {"0x10", decimal, nullptr},
        {"", decimal, nullptr},
        {"+", decimal, nullptr},
        {"-", decimal, nullptr},
        {"+-3", decimal, nullptr},
        {"-+3", decimal, nullptr},
        {"--3", decimal, nullptr},
        {"++3", decimal, nullptr},
        {" 3", decimal, nullptr},
        {"3 ", decimal, nullptr},
        {"3.0", decimal, nullptr},
        {"9223372036854775807", decimal, "9223372036854775807"},
        {"9223372036854775808", decimal, nullptr},
        {"-9223372036854775808", decimal, "-9223372036854775808"},
        {"-9223372036854775809", decimal, nullptr},
        {"99999999999999999999999", decimal, nullptr},

        {"+-3", lenient, "-3"},
        {"+--3", lenient, nullptr},
        {"+-", lenient, nullptr},
        {"-+3", lenient, nullptr},
        {"+-9223372036854775808", lenient, "-9223372036854775808"},

        {"0x10", withBase, "16"},
        {"0XfF", withBase, "255"},
        {"-0x10", withBase, "-16"},
        {"+010", withBase, "8"},
        {"0", withBase, "0"},
        {"-0", withBase, "0"},
        {"08", withBase, nullptr},
        {"0x", withBase, nullptr},
        {"0x-1", withBase, nullptr},
        {"0x+1", withBase, nullptr},
        {"+-3", withBase, nullptr},
        {"0x7fffffffffffffff", withBase, "9223372036854775807"},
        {"0x8000000000000000", withBase, nullptr},
        {"-0x8000000000000000", withBase, "-9223372036854775808"},
        {"-01000000000000000000000", withBase, "-9223372036854775808"},

        {"18446744073709551615", decimal, "18446744073709551615", true},
        {"18446744073709551616", decimal, nullptr, true},
        {"0", decimal, "0", true},
        {"+5", decimal, nullptr, true},
        {"-5", decimal, nullptr, true},
        {"", decimal, nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + (c.syntax.detectBase ? " with base" : "") +
                     (c.syntax.minusAfterPlus ? " lenient" : "") + (c.isUnsigned ? " unsigned" : ""));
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
