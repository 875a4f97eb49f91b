/*
 * Checks ParseDuration with a table of texts and FormatDuration with single values, the first to
 * the millisecond and the second to the second.
 */
#include "sdk/common/time/duration.h"

#include <gtest/gtest.h>

namespace timing {
namespace {

using std::chrono::milliseconds;

// Fractions of a millisecond are rounded: 1500us is 1.5 ms and gives 2, while 3 µs gives 0. The
// row of nines is well formed and is refused for its size alone.
TEST(Duration, ParsesGoDurations) {
    struct Case {
        const char* text;
        std::optional<long long> want;  // milliseconds
    };
    const Case cases[] = {
        {"90s", 90'000},     {"45m", 2'700'000},  {"1h30m", 5'400'000}, {"1.5h", 5'400'000}, {"500ms", 500},
        {"0", 0},            {"0s", 0},           {"2m3s", 123'000},    {".5s", 500},        {"1.s", 1'000},
        {"1500us", 2},       {"3\xc2\xb5s", 0},   {"60m", 3'600'000},   {"", std::nullopt},  {"5", std::nullopt},
        {"-5s", std::nullopt}, {"+5s", std::nullopt}, {"5 s", std::nullopt}, {"5x", std::nullopt},
        {"s", std::nullopt}, {".s", std::nullopt}, {"1h 2m", std::nullopt}, {"99999999999999999999h", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<milliseconds> parsed = ParseDuration(c.text);
        // An assertion that ends the test here keeps *c.want below from being read when it is
        // empty.
        ASSERT_EQ(parsed.has_value(), c.want.has_value());
        if (parsed) {
            EXPECT_EQ(parsed->count(), *c.want);
        }
    }
}

// 999 ms is cut to "0s", not rounded up, and zero minutes are written once there are hours.
TEST(Duration, FormatsWholeSeconds) {
    EXPECT_EQ(FormatDuration(milliseconds(0)), "0s");
    EXPECT_EQ(FormatDuration(milliseconds(999)), "0s");
    EXPECT_EQ(FormatDuration(milliseconds(45'000)), "45s");
    EXPECT_EQ(FormatDuration(milliseconds(252'000)), "4m12s");
    EXPECT_EQ(FormatDuration(milliseconds(3'605'000)), "1h0m5s");
}

}  // namespace
}  // namespace timing
