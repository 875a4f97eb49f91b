#include "sdk/plugin/value_conversion.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>

#include "sdk/common/encoding/integers.h"
#include "sdk/common/json/writer.h"

namespace pluginsdk {

namespace {

std::optional<double> parseFloat(std::string_view text) {
    if (!text.empty() && text[0] == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text[0] == '-') return std::nullopt;
    }
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace

std::optional<std::string> convertToString(const json::Value& value) {
    switch (value.kind()) {
        case json::Value::Kind::String: return value.asString();
        case json::Value::Kind::Bool: return value.asBool() ? "true" : "false";
        case json::Value::Kind::Number: return json::formatPlain(value.asNumber());
        default: return std::nullopt;
    }
}

std::optional<bool> convertToBool(const json::Value& value) {
    if (value.isBool()) return value.asBool();
    if (!value.isString()) return std::nullopt;
    const std::string& text = value.asString();
    for (const char* yes : {"1", "t", "T", "TRUE", "true", "True"}) {
        if (text == yes) return true;
    }
    for (const char* no : {"0", "f", "F", "FALSE", "false", "False"}) {
        if (text == no) return false;
    }
    return std::nullopt;
}

std::optional<std::int64_t> convertToInt(const json::Value& value) {
    if (value.isString()) return encoding::ParseInteger<std::int64_t>(value.asString(), {.detectBase = true});
    if (!value.isNumber()) return std::nullopt;
    const double truncated = std::trunc(value.asNumber());
    // 2^63 is exactly representable; anything at or beyond it does not fit.
    constexpr double limit = 9223372036854775808.0;
    if (!std::isfinite(truncated) || truncated >= limit || truncated < -limit) return std::nullopt;
    return static_cast<std::int64_t>(truncated);
}

std::optional<double> convertToFloat(const json::Value& value) {
    if (value.isNumber()) return value.asNumber();
    if (value.isString()) return parseFloat(value.asString());
    return std::nullopt;
}

}  // namespace pluginsdk
