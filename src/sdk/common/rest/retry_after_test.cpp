/*
 * Checks RetryAfter against a fixed time, so that a date in the table gives an exact pause
 * whatever the day the test runs. Each row sets up a fresh header and compares the whole optional,
 * so a refused value and a zero pause stay distinct.
 */
#include "sdk/common/rest/retry_after.h"

#include <gtest/gtest.h>

namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// Fri, 15 Jan 2027 08:00:00 GMT
const std::chrono::system_clock::time_point Now{seconds(1'800'000'000)};

TEST(RetryAfter, ReadsSecondsAndDates) {
    struct Case {
        const char* value;  // nullptr: no header
        std::optional<milliseconds> pause;
    };
    const Case cases[] = {
        {"120", seconds(120)},
        {"0", milliseconds(0)},
        {" 3\t", seconds(3)},
        {"Fri, 15 Jan 2027 08:00:04 GMT", seconds(4)},
        {"Fri, 15 Jan 2027 07:59:00 GMT", milliseconds(0)},  // already passed
        {"99999999999999999999999", milliseconds::max()},   // longer than anyone waits
        {nullptr, std::nullopt},
        {"", std::nullopt},
        {"-1", std::nullopt},
        {"1.5", std::nullopt},
        {"soon", std::nullopt},
        {"Fri, 15 Jan 2027 08:00:04 UTC", std::nullopt},
        {"Friday, 15-Jan-27 08:00:04 GMT", std::nullopt},  // an obsolete form
        {"Fri, 15 Jxn 2027 08:00:04 GMT", std::nullopt},
        {"Tue, 30 Feb 2027 08:00:04 GMT", std::nullopt},
        {"Fri, 15 Jan 2027 24:00:04 GMT", std::nullopt},
        {"Fri, 15 Jan 2027 08:00:04 GMT trailing", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(none)");
        rest::Header header;
        // The null row leaves the header out, while the "" row sets it to nothing. Both expect no
        // pause, but the empty value gets as far as the date reading and fails there on its
        // length.
        if (c.value) header.Set("Retry-After", c.value);
        EXPECT_EQ(rest::RetryAfter(header, Now), c.pause);
    }
}

}  // namespace
