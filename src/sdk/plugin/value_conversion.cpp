/*
 * Reads stored JSON settings values as text, boolean, integer or floating point. Each converter
 * looks at the kind of the value first and converts only the kinds it knows; whatever does not fit
 * yields nothing instead of a default, which leaves the fallback to the caller. The converters
 * share no state.
 */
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
    // std::from_chars takes a leading minus but no plus, so one plus is removed here. The second
    // check keeps "+-5" from passing as -5.
    if (!text.empty() && text[0] == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text[0] == '-') return std::nullopt;
    }
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text has to be used up: "1.5x" stops at the x and fails, as do an empty text and a
    // number beyond the range of double.
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace

std::optional<std::string> ConvertToString(const json::Value& value) {
    switch (value.GetKind()) {
        case json::Value::Kind::String: return value.AsString();
        case json::Value::Kind::Bool: return value.AsBool() ? "true" : "false";
        case json::Value::Kind::Number: return json::FormatPlain(value.AsNumber());
        default: return std::nullopt;
    }
}

std::optional<bool> ConvertToBool(const json::Value& value) {
    if (value.IsBool()) return value.AsBool();
    // A JSON number is refused here, so the number 1 gives nothing although the text "1" gives
    // true.
    if (!value.IsString()) return std::nullopt;
    const std::string& text = value.AsString();
    for (const char* yes : {"1", "t", "T", "TRUE", "true", "True"}) {
        if (text == yes) return true;
    }
    for (const char* no : {"0", "f", "F", "FALSE", "false", "False"}) {
        if (text == no) return false;
    }
    return std::nullopt;
}

std::optional<std::int64_t> ConvertToInt(const json::Value& value) {
    if (value.IsString()) return encoding::ParseInteger<std::int64_t>(value.AsString(), {.detectBase = true});
    if (!value.IsNumber()) return std::nullopt;
    const double truncated = std::trunc(value.AsNumber());
    // 2^63 is exactly representable; anything at or beyond it does not fit.
    constexpr double limit = 9223372036854775808.0;
    // The bounds differ because -2^63 itself fits and 2^63 does not. NaN and the infinities must
    // be stopped too, since casting a double that does not fit is undefined.
    if (!std::isfinite(truncated) || truncated >= limit || truncated < -limit) return std::nullopt;
    return static_cast<std::int64_t>(truncated);
}

std::optional<double> ConvertToFloat(const json::Value& value) {
    if (value.IsNumber()) return value.AsNumber();
    if (value.IsString()) return parseFloat(value.AsString());
    return std::nullopt;
}

}  // namespace pluginsdk
