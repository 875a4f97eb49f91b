#include "sdk/common/time/duration.h"

#include <cmath>

namespace timing {

namespace {

struct Unit {
    std::string_view name;
    double milliseconds;
};

// Longer names first, so that "ms" is not read as "m" followed by "s".
constexpr Unit Units[] = {{"ns", 1e-6}, {"us", 1e-3}, {"\xc2\xb5s", 1e-3}, {"ms", 1},
                          {"h", 3'600'000}, {"m", 60'000}, {"s", 1'000}};

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::optional<std::chrono::milliseconds> ParseDuration(std::string_view text) {
    if (text == "0") return std::chrono::milliseconds(0);
    if (text.empty()) return std::nullopt;
    double total = 0;
    while (!text.empty()) {
        // The number: digits, then optionally "." and more digits; at least
        // one digit in all. Read by hand: the C library's reading of a
        // decimal point follows the locale.
        std::size_t i = 0;
        double number = 0;
        bool anyDigit = false;
        for (; i < text.size() && isDigit(text[i]); ++i, anyDigit = true) number = number * 10 + (text[i] - '0');
        if (i < text.size() && text[i] == '.') {
            double scale = 0.1;
            for (++i; i < text.size() && isDigit(text[i]); ++i, anyDigit = true, scale /= 10) {
                number += (text[i] - '0') * scale;
            }
        }
        if (!anyDigit || number > 1e15) return std::nullopt;
        text.remove_prefix(i);
        const Unit* unit = nullptr;
        for (const Unit& candidate : Units) {
            if (text.starts_with(candidate.name)) {
                unit = &candidate;
                break;
            }
        }
        if (!unit) return std::nullopt;
        text.remove_prefix(unit->name.size());
        total += number * unit->milliseconds;
        // Far beyond any wait; also keeps the conversion below defined.
        if (total > 1e15) return std::nullopt;
    }
    return std::chrono::milliseconds(static_cast<long long>(std::llround(total)));
}

std::string FormatDuration(std::chrono::milliseconds duration) {
    const long long seconds = duration.count() < 0 ? 0 : duration.count() / 1000;
    const long long hours = seconds / 3600, minutes = seconds / 60 % 60, rest = seconds % 60;
    std::string text;
    if (hours > 0) text += std::to_string(hours) + "h";
    if (hours > 0 || minutes > 0) text += std::to_string(minutes) + "m";
    return text + std::to_string(rest) + "s";
}

}  // namespace timing
