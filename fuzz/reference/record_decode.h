#pragma once

// Records decoded the plain way, as the oracle of the fast record reader:
// the whole text parsed into a json::Value, then each record filled from
// the value by walking its field table. It keeps every type error it meets
// (the fast reader reports the first in the text), in the order of the
// value's members, which an object keeps sorted by key.
//
// A json::Value holds a number as a double and an object's members sorted,
// once each: a type error names a number as it is written back, and
// members come in key order. Over text that writes its numbers that way and
// has no two keys alike but for case, the outcome is the fast reader's
// (which error comes first aside); over a value written back as text, it is
// the same in every respect.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

#include "sdk/common/json/reader.h"
#include "sdk/common/json/record.h"
#include "sdk/common/json/value.h"
#include "sdk/common/json/writer.h"

namespace reference {

struct DecodeOutcome {
    std::optional<std::string> syntaxError;
    std::vector<std::string> typeErrors;
};

namespace detail {

// The names of the fields a value lies in, outermost first.
using Path = std::vector<std::string_view>;

inline void typeError(DecodeOutcome& out, const Path& path, const std::string& what, std::string_view type) {
    std::string text = "json: cannot unmarshal " + what + " into ";
    if (path.empty()) {
        text += "value";
    } else {
        text += "field \"";
        for (std::size_t i = 0; i < path.size(); ++i) (text += i ? "." : "") += path[i];
        text += '"';
    }
    out.typeErrors.push_back(text + " of type " + std::string(type));
}

inline std::string described(const json::Value& v) {
    if (v.IsNumber()) return "number " + json::FormatNumber(v.AsNumber());
    return json::KindName(v.GetKind());
}

// The integer a number's text spells in plain decimals, if it is one.
inline std::optional<std::int64_t> integer(const std::string& text) {
    const bool negative = !text.empty() && text[0] == '-';
    const std::size_t from = negative ? 1 : 0;
    if (from == text.size()) return std::nullopt;
    std::uint64_t magnitude = 0;
    const std::uint64_t limit = negative ? std::uint64_t{1} << 63 : (std::uint64_t{1} << 63) - 1;
    for (std::size_t i = from; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
        const unsigned digit = static_cast<unsigned>(text[i] - '0');
        if (magnitude > (limit - digit) / 10) return std::nullopt;
        magnitude = magnitude * 10 + digit;
    }
    return negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
}

template <class T>
void fill(const json::Value& v, T& target, DecodeOutcome& out, Path& path);

inline void fillValue(const json::Value& v, std::string& target, DecodeOutcome& out, Path& path) {
    if (v.IsNull()) target.clear();
    else if (v.IsString()) target = v.AsString();
    else typeError(out, path, described(v), "string");
}

inline void fillValue(const json::Value& v, bool& target, DecodeOutcome& out, Path& path) {
    if (v.IsNull()) target = false;
    else if (v.IsBool()) target = v.AsBool();
    else typeError(out, path, described(v), "bool");
}

inline void fillValue(const json::Value& v, std::int64_t& target, DecodeOutcome& out, Path& path) {
    if (v.IsNull()) {
        target = 0;
    } else if (!v.IsNumber()) {
        typeError(out, path, described(v), "int64");
    } else if (const auto n = integer(json::FormatNumber(v.AsNumber()))) {
        target = *n;
    } else {
        typeError(out, path, described(v), "int64");
    }
}

template <class T>
void fillValue(const json::Value& v, std::vector<T>& target, DecodeOutcome& out, Path& path) {
    if (v.IsNull()) return target.clear();
    if (!v.IsArray()) return typeError(out, path, described(v), "array");
    target.clear();
    for (const json::Value& item : v.AsArray()) fill(item, target.emplace_back(), out, path);
}

inline bool sameButCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// A record: each member goes to the field of its exact name, else to the
// first field of its name but for case; members of no field are left out,
// fields never on the wire are never filled.
template <json::Record R>
void fillValue(const json::Value& v, R& target, DecodeOutcome& out, Path& path) {
    if (v.IsNull()) {
        target = R{};
        return;
    }
    if (!v.IsObject()) return typeError(out, path, described(v), "object");
    const auto& table = json::detail::FieldTable<R>;
    for (const auto& [key, item] : v.AsObject()) {
        const auto fillIf = [&](auto matches) {
            return std::apply(
                [&](const auto&... f) {
                    const auto one = [&](const auto& field) {
                        if ((field.flags & json::NotOnWire) != 0 || !matches(field.name)) return false;
                        path.push_back(field.name);
                        fill(item, target.*field.member, out, path);
                        path.pop_back();
                        return true;
                    };
                    return (one(f) || ...);
                },
                table);
        };
        if (fillIf([&key](std::string_view name) { return name == key; })) continue;
        fillIf([&key](std::string_view name) { return sameButCase(name, key); });
    }
}

template <class T>
void fill(const json::Value& v, T& target, DecodeOutcome& out, Path& path) {
    fillValue(v, target, out, path);
}

}  // namespace detail

// Decodes text into target. Invalid text leaves target as it was; with
// trailing == Ignore, what follows the first value is not looked at.
template <class T>
DecodeOutcome decode(std::string_view text, T& target, json::Trailing trailing = json::Trailing::Reject) {
    DecodeOutcome out;
    if (trailing == json::Trailing::Ignore) {
        const auto end = json::Validate(text, trailing);
        if (!end) {
            out.syntaxError = end.error().message;
            return out;
        }
        text = text.substr(0, *end);
    }
    const auto value = json::Parse(text);
    if (!value) {
        out.syntaxError = value.error().message;
        return out;
    }
    detail::Path path;
    detail::fill(*value, target, out, path);
    return out;
}

// A record with only the fields of keep copied from record.
template <json::Record R>
R keptFields(const R& record, json::FieldSet<R> keep) {
    R kept{};
    const auto& table = json::detail::FieldTable<R>;
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        ((keep.Has(I) ? void(kept.*std::get<I>(table).member = record.*std::get<I>(table).member) : void()), ...);
    }(std::make_index_sequence<std::tuple_size_v<std::remove_cvref_t<decltype(table)>>>());
    return kept;
}

// Whether text (valid JSON) is one whose outcome the value gives exactly:
// every number written as a double is written back, no object with two
// keys alike but for case.
bool writtenAsValue(std::string_view text);

}  // namespace reference
