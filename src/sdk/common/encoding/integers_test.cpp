#include "sdk/common/encoding/integers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>

namespace {

constexpr std::int64_t minInt = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t maxInt = std::numeric_limits<std::int64_t>::max();
constexpr std::uint64_t maxUnsigned = std::numeric_limits<std::uint64_t>::max();
constexpr encoding::IntegerSyntax decimal{};
constexpr encoding::IntegerSyntax withBase{.detectBase = true};
constexpr encoding::IntegerSyntax lenient{.minusAfterPlus = true};

TEST(Integers, ReadsEachSyntaxWithinRange) {
    struct Case {
        const char* text;
        encoding::IntegerSyntax syntax;
        std::optional<std::int64_t> want;
    };
    const Case cases[] = {
        {"42", decimal, 42},
        {"+42", decimal, 42},
        {"-42", decimal, -42},
        {"007", decimal, 7},
        {"0x10", decimal, std::nullopt},
        {"", decimal, std::nullopt},
        {"+", decimal, std::nullopt},
        {"-", decimal, std::nullopt},
        {"+-3", decimal, std::nullopt},
        {"-+3", decimal, std::nullopt},
        {"--3", decimal, std::nullopt},
        {"++3", decimal, std::nullopt},
        {" 3", decimal, std::nullopt},
        {"3 ", decimal, std::nullopt},
        {"3.0", decimal, std::nullopt},
        {"9223372036854775807", decimal, maxInt},
        {"9223372036854775808", decimal, std::nullopt},
        {"-9223372036854775808", decimal, minInt},
        {"-9223372036854775809", decimal, std::nullopt},
        {"99999999999999999999999", decimal, std::nullopt},

        {"+-3", lenient, -3},
        {"+--3", lenient, std::nullopt},
        {"+-", lenient, std::nullopt},
        {"-+3", lenient, std::nullopt},
        {"+-9223372036854775808", lenient, minInt},

        {"0x10", withBase, 16},
        {"0XfF", withBase, 255},
        {"-0x10", withBase, -16},
        {"+010", withBase, 8},
        {"0", withBase, 0},
        {"-0", withBase, 0},
        {"08", withBase, std::nullopt},
        {"0x", withBase, std::nullopt},
        {"0x-1", withBase, std::nullopt},
        {"0x+1", withBase, std::nullopt},
        {"+-3", withBase, std::nullopt},
        {"0x7fffffffffffffff", withBase, maxInt},
        {"0x8000000000000000", withBase, std::nullopt},
        {"-0x8000000000000000", withBase, minInt},
        {"-01000000000000000000000", withBase, minInt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + (c.syntax.detectBase ? " with base" : "") +
                     (c.syntax.minusAfterPlus ? " lenient" : ""));
        EXPECT_EQ(encoding::ParseInteger<std::int64_t>(c.text, c.syntax), c.want);
    }
}

TEST(Integers, UnsignedTakesNoSign) {
    struct Case {
        const char* text;
        std::optional<std::uint64_t> want;
    };
    const Case cases[] = {
        {"18446744073709551615", maxUnsigned},
        {"18446744073709551616", std::nullopt},
        {"0", 0},
        {"+5", std::nullopt},
        {"-5", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(encoding::ParseInteger<std::uint64_t>(c.text), c.want);
    }
}

}  // namespace
