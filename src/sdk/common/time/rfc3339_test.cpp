/*
 * Checks parsing against a fixed instant and formatting by reading its output back. The parse
 * table gives results as distances from that instant, so that texts in different zones can be
 * compared directly. The formatting test depends on the zone of the machine and so expects a
 * shape, not a fixed text.
 */
#include "sdk/common/time/rfc3339.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using namespace std::chrono;

// 2027-01-15T08:00:00Z
const system_clock::time_point Eight = system_clock::from_time_t(1'800'000'000);

// "10:00:00.5+02:00" is half a second after Eight, and a tenth digit of fraction changes nothing.
// A refused text must also be quoted whole in the error message.
TEST(RFC3339, ParsesZonesAndFractions) {
    struct Case {
        const char* text;
        std::optional<nanoseconds> sinceEight;  // nothing: refused
    };
    const Case cases[] = {
        {"2027-01-15T08:00:00Z", nanoseconds(0)},
        {"2027-01-15t08:00:00z", nanoseconds(0)},
        {"2027-01-15T10:00:00.5+02:00", milliseconds(500)},
        {"2027-01-15T07:30:00-00:30", nanoseconds(0)},
        {"2027-01-15T08:00:00.123456789Z", nanoseconds(123456789)},
        {"2027-01-15T08:00:00.1234567891Z", nanoseconds(123456789)},
        {"2027-01-15T08:00:60Z", seconds(60)},
        {"2027-01-15 08:00:00Z", std::nullopt},
        {"2027-01-15T08:00:00", std::nullopt},
        {"2027-01-15T08:00:00.Z", std::nullopt},
        {"2027-01-15T08:00:00+0200", std::nullopt},
        {"2027-01-15T08:00:00Zx", std::nullopt},
        {"2027-13-15T08:00:00Z", std::nullopt},
        {"2027-01-32T08:00:00Z", std::nullopt},
        {"2027-01-15T24:00:00Z", std::nullopt},
        {"2027-01-15T08:60:00Z", std::nullopt},
        {"2027-01-15T08:00:61Z", std::nullopt},
        {"yesterday", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto parsed = timing::ParseRFC3339(c.text);
        ASSERT_EQ(parsed.has_value(), c.sinceEight.has_value());
        if (parsed) EXPECT_EQ(duration_cast<nanoseconds>(*parsed - Eight), *c.sinceEight);
        else EXPECT_EQ(parsed.error().message, "cannot parse \"" + std::string(c.text) + "\" as a time");
    }
}

// The two instants lie 180 days apart, so a zone with daylight saving is likely to show both its
// offsets. The added 700 ms must be gone after the round trip.
TEST(RFC3339, FormatsWholeSecondsInTheLocalZoneThatParseBack) {
    for (const system_clock::time_point t : {Eight, Eight + hours(24 * 180)}) {
        const std::string text = timing::FormatRFC3339(t + milliseconds(700));
        SCOPED_TRACE(text);
        ASSERT_GE(text.size(), 20u);
        EXPECT_EQ(text[10], 'T');
        // Date and time take 19 characters: "Z" makes 20, and an offset such as "+02:00" makes 25
        // with its colon at 22.
        EXPECT_TRUE(text.size() == 20 ? text.back() == 'Z' : text.size() == 25 && text[22] == ':');
        const auto parsed = timing::ParseRFC3339(text);
        ASSERT_TRUE(parsed);
        EXPECT_EQ(*parsed, t);
    }
}

}  // namespace
