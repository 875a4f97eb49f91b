/*
 * Turns a Retry-After value into a wait. RetryAfter trims blanks and lets the characters decide:
 * digits alone are a count of seconds, and whatever else is there goes to httpDate, whose instant
 * is measured against the now the caller passes in. The system clock is not read here, so one
 * header and one now give one answer. Text that fits neither form ends as an empty optional.
 */
#include "sdk/common/rest/retry_after.h"

#include <array>
#include <charconv>
#include <string>
#include <string_view>

namespace rest {

namespace {

using namespace std::chrono;

bool isDigits(std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// All of text as a number; nothing for anything else.
std::optional<long long> number(std::string_view text) {
    // from_chars would take a leading minus sign, so the digits are checked first. What can still
    // fail after that is a value past long long.
    if (!isDigits(text)) return std::nullopt;
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// "Sun, 06 Nov 1994 08:49:37 GMT": the one form servers are to send today;
// the obsolete forms are not read.
std::optional<system_clock::time_point> httpDate(std::string_view text) {
    constexpr std::array<std::string_view, 12> months = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // "Sun, " then "06 Nov 1994 08:49:37 GMT" of fixed width.
    if (text.size() != 29 || text.substr(3, 2) != ", " || text.substr(25) != " GMT") return std::nullopt;
    const std::string_view fields = text.substr(5, 20);
    // In "06 Nov 1994 08:49:37" the spaces stand at 2, 6 and 11 and the colons at 14 and 17; the
    // fields cut out below rely on these places.
    if (fields[2] != ' ' || fields[6] != ' ' || fields[11] != ' ' || fields[14] != ':' || fields[17] != ':') {
        return std::nullopt;
    }
    const auto dayOfMonth = number(fields.substr(0, 2));
    const auto yearNumber = number(fields.substr(7, 4));
    const auto hourOfDay = number(fields.substr(12, 2));
    const auto minuteOfHour = number(fields.substr(15, 2));
    const auto secondOfMinute = number(fields.substr(18, 2));
    unsigned monthNumber = 0;
    for (unsigned i = 0; i < months.size(); ++i) {
        if (fields.substr(3, 3) == months[i]) monthNumber = i + 1;
    }
    if (!dayOfMonth || !yearNumber || !hourOfDay || !minuteOfHour || !secondOfMinute || monthNumber == 0) {
        return std::nullopt;
    }
    // Second 60 is let through for a leap second; the sum below carries it into the next minute.
    if (*hourOfDay > 23 || *minuteOfHour > 59 || *secondOfMinute > 60) return std::nullopt;
    const year_month_day date{year(static_cast<int>(*yearNumber)), month(monthNumber),
                              day(static_cast<unsigned>(*dayOfMonth))};
    // Without this check sys_days would roll a day the month lacks into the next one: 30 Feb 2027
    // would become 2 Mar.
    if (!date.ok()) return std::nullopt;
    return sys_days(date) + hours(*hourOfDay) + minutes(*minuteOfHour) + seconds(*secondOfMinute);
}

}  // namespace

std::optional<milliseconds> RetryAfter(const Header& header, system_clock::time_point now) {
    if (!header.Has("Retry-After")) return std::nullopt;
    const std::string value = header.Get("Retry-After");
    std::string_view text = value;
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    if (isDigits(text)) {
        // More seconds than a long long holds is no pause anyone can wait.
        const std::optional<long long> delay = number(text);
        // The limit is compared in whole seconds, before the conversion, because multiplying a
        // larger count by 1000 would overflow.
        if (!delay || *delay > duration_cast<seconds>(milliseconds::max()).count()) return milliseconds::max();
        return duration_cast<milliseconds>(seconds(*delay));
    }
    const std::optional<system_clock::time_point> at = httpDate(text);
    if (!at) return std::nullopt;
    if (*at <= now) return milliseconds(0);
    return duration_cast<milliseconds>(*at - now);
}

}  // namespace rest
