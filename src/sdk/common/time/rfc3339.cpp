/*
 * Writes times in the local zone and reads them back from text in whatever zone it names. Parsing
 * goes left to right: date and time at fixed places, then an optional fraction, then the zone,
 * whose offset is taken off at the end. Writing drops the part below a second, and reading keeps
 * it.
 */
#include "sdk/common/time/rfc3339.h"

#include <charconv>
#include <ctime>

#include "sdk/common/platform/local_time.h"

namespace timing {

std::string FormatRFC3339(std::chrono::system_clock::time_point t) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(t);
    const platform::LocalTime localTime = platform::ToLocalTime(seconds);
    const std::tm& local = localTime.fields;
    char buffer[40];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%S", &local);
    std::string text = buffer;
    const long offset = localTime.utcOffsetSeconds;
    if (offset == 0) return text + "Z";
    const long magnitude = offset < 0 ? -offset : offset;
    const auto twoDigits = [](long n) { return std::string(1, char('0' + n / 10 % 10)) + char('0' + n % 10); };
    // An offset of -12600 has magnitude 12600, which is 3 hours and 1800 seconds over, so it is
    // written "-03:30".
    return text + (offset < 0 ? "-" : "+") + twoDigits(magnitude / 3600) + ":" + twoDigits(magnitude % 3600 / 60);
}

Result<std::chrono::system_clock::time_point> ParseRFC3339(std::string_view text) {
    const auto bad = [&] { return Fail("cannot parse \"" + std::string(text) + "\" as a time"); };
    // from_chars stops at the first character it can't use, so the end pointer is checked too:
    // "1:" is not a field of two digits.
    const auto number = [&](std::size_t pos, std::size_t len, int& out) {
        if (pos + len > text.size()) return false;
        const auto r = std::from_chars(text.data() + pos, text.data() + pos + len, out);
        return r.ec == std::errc() && r.ptr == text.data() + pos + len;
    };
    std::tm tm{};
    int year, month, day, hour, minute, second;
    // Twenty characters are the date and time and at least one of zone. Testing this first makes
    // the fixed places below, and text[19] after them, valid to read.
    if (text.size() < 20 || !number(0, 4, year) || text[4] != '-' || !number(5, 2, month) || text[7] != '-' ||
        !number(8, 2, day) || (text[10] != 'T' && text[10] != 't') || !number(11, 2, hour) || text[13] != ':' ||
        !number(14, 2, minute) || text[16] != ':' || !number(17, 2, second)) {
        return bad();
    }
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60) return bad();
    std::size_t pos = 19;
    std::chrono::nanoseconds fraction{0};
    if (text[pos] == '.') {
        std::size_t end = pos + 1;
        long long nanos = 0;
        int digits = 0;
        while (end < text.size() && text[end] >= '0' && text[end] <= '9') {
            // Digits past the ninth are passed over and a shorter fraction is filled with zeros,
            // so ".5" becomes 500000000 nanoseconds.
            if (digits < 9) nanos = nanos * 10 + (text[end] - '0'), ++digits;
            ++end;
        }
        if (end == pos + 1) return bad();
        while (digits < 9) nanos *= 10, ++digits;
        fraction = std::chrono::nanoseconds(nanos);
        pos = end;
    }
    long offset = 0;
    if (pos < text.size() && (text[pos] == 'Z' || text[pos] == 'z') && pos + 1 == text.size()) {
        offset = 0;
    } else {
        int zoneHours, zoneMinutes;
        // The length comes first: when a fraction ends the text, pos is already at its end and
        // text[pos] must not be read.
        if (pos + 6 != text.size() || (text[pos] != '+' && text[pos] != '-') || !number(pos + 1, 2, zoneHours) ||
            text[pos + 3] != ':' || !number(pos + 4, 2, zoneMinutes)) {
            return bad();
        }
        offset = (zoneHours * 3600L + zoneMinutes * 60L) * (text[pos] == '-' ? -1 : 1);
    }
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    // The fields are the clock reading in the text's own zone: 10:00 at +02:00 less 7200 seconds
    // is 08:00 UTC.
    const std::time_t utc = platform::FromUtc(tm) - offset;
    return std::chrono::system_clock::from_time_t(utc) +
           std::chrono::duration_cast<std::chrono::system_clock::duration>(fraction);
}

}  // namespace timing
