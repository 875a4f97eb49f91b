#pragma once

// The record codec. A record declares its JSON mapping once, next to the
// record, as a function found by argument-dependent lookup:
//
//   struct Worker { std::string ID, State; };
//   constexpr auto JSONFields(const Worker*) {
//       return json::Fields(json::Field("id", &Worker::ID), json::Field("state", &Worker::State));
//   }
//
// json::Encode writes the fields in declaration order; json::Decode matches
// keys exactly and then without regard to case, ignores unknown keys, leaves
// absent fields untouched, reads null as empty, and reports the first value
// of the wrong JSON type while still decoding the other fields.

#include <array>
#include <charconv>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "sdk/common/error.h"
#include "sdk/common/json/reader.h"
#include "sdk/common/json/value.h"
#include "sdk/common/json/writer.h"

namespace json {

enum FieldFlags : unsigned {
    Plain = 0,
    OmitEmpty = 1,  // left out of the JSON when empty
    NotOnWire = 2,  // never written and never read
    Secret = 4,     // a credential: encodeMasked writes the mask instead
};

template <class R, class M>
struct FieldEntry {
    std::string_view name;
    M R::*member;
    unsigned flags;
};

template <class R, class M>
constexpr FieldEntry<R, M> Field(std::string_view name, M R::*member, unsigned flags = Plain) {
    return {name, member, flags};
}

// A record whose fields sit at the level of the enclosing object. It is
// present when any of its keys is, and written only when present.
template <class R, class E>
struct EmbeddedEntry {
    std::optional<E> R::*member;
};

template <class R, class E>
constexpr EmbeddedEntry<R, E> Embedded(std::optional<E> R::*member) {
    return {member};
}

template <class... F>
constexpr std::tuple<F...> Fields(F... f) {
    return std::tuple<F...>(f...);
}

template <class T>
concept Record = requires { JSONFields(static_cast<const T*>(nullptr)); };

namespace detail {
// A record's table of fields, one copy for every reader of the record (a
// copy in each reader of a field would fill pages that every start relocates).
template <class R>
inline constexpr auto FieldTable = JSONFields(static_cast<const R*>(nullptr));
}  // namespace detail

// Some of a record's fields, by their place in its table. A reader told to
// keep only these may leave the others empty; it still checks their types,
// so that the outcome is the same.
template <class R>
struct FieldSet {
    std::uint64_t bits = ~std::uint64_t{0};
    bool Has(std::size_t index) const { return index >= 64 || ((bits >> index) & 1) != 0; }
};

// Collects the first decoding error. The names of the fields it lies in are
// added on the way out of them, innermost first, so that reading a field
// costs nothing for the error that seldom comes.
class DecodeContext {
public:
    std::optional<Error> error;

    void TypeError(std::string_view what, std::string_view type) {
        if (error) return;
        what_ = what;
        type_ = type;
        path_.clear();
        error = Error(message());
    }
    // Called by the reader of a field whose value held the first error.
    void WithinField(std::string_view name) {
        path_.insert(path_.begin(), name);
        error = Error(message());
    }

private:
    std::string message() const {
        std::string text = "json: cannot unmarshal " + what_ + " into ";
        if (path_.empty()) {
            text += "value";
        } else {
            text += "field \"";
            for (std::size_t i = 0; i < path_.size(); ++i) (text += i ? "." : "") += path_[i];
            text += '"';
        }
        return text + " of type " + type_;
    }

    std::string what_;
    std::string type_;
    std::vector<std::string_view> path_;
};

template <class T, class Enable = void>
struct Codec;

namespace detail {

inline bool EqualFold(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// Reports a mismatch for the value under the cursor and skips it.
inline void Mismatch(Cursor& c, DecodeContext& ctx, std::string_view type) {
    const Value::Kind kind = c.Peek();
    if (kind == Value::Kind::Number) {
        const std::string what = "number " + std::string(c.ReadNumberText());
        ctx.TypeError(what, type);
        return;
    }
    ctx.TypeError(KindName(kind), type);
    c.SkipValue();
}

// Returns true (and leaves the target reset) when the value, of the kind
// Peek() gave, is null.
template <class T>
bool ReadNull(Cursor& c, Value::Kind kind, T& target) {
    if (kind != Value::Kind::Null) return false;
    c.ReadNull();
    target = T{};
    return true;
}

template <class R, class M>
constexpr bool IsField(const FieldEntry<R, M>&) {
    return true;
}
template <class R, class E>
constexpr bool IsField(const EmbeddedEntry<R, E>&) {
    return false;
}

template <class R, class M>
constexpr bool IsNotOnWire(const FieldEntry<R, M>& f) {
    return (f.flags & NotOnWire) != 0;
}
template <class R, class E>
constexpr bool IsNotOnWire(const EmbeddedEntry<R, E>&) {
    return false;
}

template <class R>
void WriteMembers(Writer& w, const R& record);

template <class R, class M>
void WriteMember(Writer& w, const R& record, const FieldEntry<R, M>& f) {
    if (f.flags & NotOnWire) return;
    const M& value = record.*f.member;
    if ((f.flags & OmitEmpty) && Codec<M>::empty(value)) return;
    w.Key(f.name);
    if (f.flags & Secret) {
        if (const auto mask = w.SecretMask()) return w.String(*mask);
    }
    Codec<M>::Write(w, value);
}

template <class R, class E>
void WriteMember(Writer& w, const R& record, const EmbeddedEntry<R, E>& e) {
    if (const auto& inner = record.*e.member) WriteMembers(w, *inner);
}

template <class R>
void WriteMembers(Writer& w, const R& record) {
    std::apply([&](const auto&... f) { (WriteMember(w, record, f), ...); },
               JSONFields(static_cast<const R*>(nullptr)));
}

enum class Match { Exact, Folded };

template <class R>
bool ReadMember(Cursor& c, R& record, std::string_view key, Match match, DecodeContext& ctx);

template <class R, class M>
void ReadField(Cursor& c, R& record, DecodeContext& ctx, const FieldEntry<R, M>& f) {
    const bool hadError = ctx.error.has_value();
    Codec<M>::Read(c, record.*f.member, ctx);
    if (!hadError && ctx.error) ctx.WithinField(f.name);
}

template <class R, class M>
bool TryField(Cursor& c, R& record, std::string_view key, Match match, DecodeContext& ctx, const FieldEntry<R, M>& f) {
    if (f.flags & NotOnWire) return false;
    if (match == Match::Exact ? key != f.name : !EqualFold(key, f.name)) return false;
    ReadField(c, record, ctx, f);
    return true;
}

template <class E>
bool HasKey(std::string_view key, Match match);

template <class R, class E>
bool TryField(Cursor& c, R& record, std::string_view key, Match match, DecodeContext& ctx, const EmbeddedEntry<R, E>& e) {
    if (!HasKey<E>(key, match)) return false;
    auto& inner = record.*e.member;
    if (!inner) inner.emplace();
    return ReadMember(c, *inner, key, match, ctx);
}

template <class R, class M>
bool KeyMatches(std::string_view key, Match match, const FieldEntry<R, M>& f) {
    if (f.flags & NotOnWire) return false;
    return match == Match::Exact ? key == f.name : EqualFold(key, f.name);
}

template <class R, class E>
bool KeyMatches(std::string_view key, Match match, const EmbeddedEntry<R, E>&) {
    return hasKey<E>(key, match);
}

template <class E>
bool HasKey(std::string_view key, Match match) {
    return std::apply([&](const auto&... f) { return (KeyMatches(key, match, f) || ...); },
                      JSONFields(static_cast<const E*>(nullptr)));
}

template <class R>
bool ReadMember(Cursor& c, R& record, std::string_view key, Match match, DecodeContext& ctx) {
    return std::apply([&](const auto&... f) { return (TryField(c, record, key, match, ctx, f) || ...); },
                      JSONFields(static_cast<const R*>(nullptr)));
}

// Records made of plain fields only find a key by its exact name in a table,
// starting where the previous key matched, since services send the keys of
// a record in the same order every time.
template <class R>
constexpr bool IsFlat = [] {
    return std::apply([](const auto&... f) { return (IsField(f) && ...); }, JSONFields(static_cast<const R*>(nullptr)));
}();

template <class R>
constexpr auto WireNames = [] {
    return std::apply(
        [](const auto&... f) {
            return std::array<std::optional<std::string_view>, sizeof...(f)>{
                (IsNotOnWire(f) ? std::nullopt : std::optional<std::string_view>(f.name))...};
        },
        JSONFields(static_cast<const R*>(nullptr)));
}();

template <class R, std::size_t I>
void ReadFieldNumber(Cursor& c, R& record, DecodeContext& ctx) {
    static constexpr auto& table = detail::FieldTable<R>;
    ReadField(c, record, ctx, std::get<I>(table));
}

// Checks a value as Codec<M>::Read would read it, keeping nothing (a text
// is not copied).
template <class M>
void CheckValue(Cursor& c, DecodeContext& ctx) {
    if constexpr (std::is_same_v<M, std::string>) {
        const Value::Kind kind = c.Peek();
        if (kind == Value::Kind::Null) return c.ReadNull();
        if (kind != Value::Kind::String) return Mismatch(c, ctx, "string");
        c.SkipString();
    } else {
        M ignored{};
        Codec<M>::Read(c, ignored, ctx);
    }
}

template <class R, std::size_t I>
void CheckFieldNumber(Cursor& c, R&, DecodeContext& ctx) {
    static constexpr auto& table = detail::FieldTable<R>;
    constexpr auto& f = std::get<I>(table);
    const bool hadError = ctx.error.has_value();
    CheckValue<std::remove_cvref_t<decltype(std::declval<R&>().*f.member)>>(c, ctx);
    if (!hadError && ctx.error) ctx.WithinField(f.name);
}

// Reads (or when keep leaves it out, checks) the value of field number
// index, through a table of one reader per field rather than a comparison
// with each.
template <class R, std::size_t... I>
void ReadFieldAt(Cursor& c, R& record, DecodeContext& ctx, std::size_t index, FieldSet<R> keep,
                 std::index_sequence<I...>) {
    using Reader = void (*)(Cursor&, R&, DecodeContext&);
    static constexpr Reader readers[] = {&ReadFieldNumber<R, I>...};
    static constexpr Reader checkers[] = {&CheckFieldNumber<R, I>...};
    (keep.Has(index) ? readers : checkers)[index](c, record, ctx);
}

// Reads (or only checks) a text member's value when it is a string, here
// rather than through two calls; false, reading nothing, for any other
// value and member. A string gives no type error.
template <class M>
[[gnu::always_inline]] inline bool ReadText(Cursor& c, M& target, bool keep) {
    if constexpr (std::is_same_v<M, std::string>) {
        if (c.Peek() != Value::Kind::String) return false;
        if (keep) c.ReadString(target);
        else c.SkipString();
        return true;
    } else {
        return false;
    }
}

// Reads the members of a flat record for as long as their keys come in the
// order of its table, each compared with a name known here; stops at the
// end of the object (ended), or at a member whose key is another (pending:
// its key is still to be read). next is the place after the field read last.
template <bool InlineTexts, class R, std::size_t... I>
void ReadInOrder(Cursor& c, R& record, DecodeContext& ctx, FieldSet<R> keep, std::index_sequence<I...>,
                 bool& pending, bool& ended, std::size_t& next) {
    static constexpr auto& table = detail::FieldTable<R>;
    const auto step = [&]<std::size_t J>(std::integral_constant<std::size_t, J>) {
        constexpr auto& f = std::get<J>(table);
        if constexpr ((f.flags & NotOnWire) != 0) {
            return true;
        } else {
            if (!c.NextMember()) {
                ended = true;
                return false;
            }
            if (!c.TakeKey(f.name)) {
                pending = true;
                return false;
            }
            next = J + 1;
            if constexpr (InlineTexts) {
                if (ReadText(c, record.*f.member, keep.Has(J))) return true;
            }
            if (keep.Has(J)) ReadFieldNumber<R, J>(c, record, ctx);
            else CheckFieldNumber<R, J>(c, record, ctx);
            return true;
        }
    };
    (step(std::integral_constant<std::size_t, I>{}) && ...);
}

// Reads the next member when its key is, written plainly, the name of the
// first field from next on: services send the keys of a record in the same
// order every time. next moves past the field read.
template <class R>
bool ReadGuessed(Cursor& c, R& record, DecodeContext& ctx, std::size_t& next, FieldSet<R> keep) {
    constexpr auto& names = WireNames<R>;
    if constexpr (names.empty()) return false;
    std::size_t i = next % names.size();
    for (std::size_t k = 0; k < names.size() && !names[i]; ++k) i = (i + 1) % names.size();
    if (!names[i] || !c.TakeKey(*names[i])) return false;
    ReadFieldAt(c, record, ctx, i, keep, std::make_index_sequence<WireNames<R>.size()>());
    next = i + 1;
    return true;
}

// Reads the value of key when it is exactly the name of a field; next is
// where the search starts and moves past the field found.
template <class R>
bool ReadExact(Cursor& c, R& record, std::string_view key, DecodeContext& ctx, std::size_t& next, FieldSet<R> keep) {
    constexpr auto& names = WireNames<R>;
    for (std::size_t k = 0; k < names.size(); ++k) {
        const std::size_t i = (next + k) % names.size();
        if (names[i] && *names[i] == key) {
            ReadFieldAt(c, record, ctx, i, keep, std::make_index_sequence<WireNames<R>.size()>());
            next = i + 1;
            return true;
        }
    }
    return false;
}

template <class I>
void ReadInteger(Cursor& c, I& target, DecodeContext& ctx, std::string_view type) {
    const Value::Kind kind = c.Peek();
    if (ReadNull(c, kind, target)) return;
    if (kind != Value::Kind::Number) return Mismatch(c, ctx, type);
    const std::string_view text = c.ReadNumberText();
    I value{};
    const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
    if (r.ec != std::errc() || r.ptr != text.data() + text.size()) {
        ctx.TypeError("number " + std::string(text), type);
        return;
    }
    target = value;
}

}  // namespace detail

template <>
struct Codec<std::string> {
    static void Write(Writer& w, const std::string& v) { w.String(v); }
    static bool empty(const std::string& v) { return v.empty(); }
    static void Read(Cursor& c, std::string& v, DecodeContext& ctx) {
        const Value::Kind kind = c.Peek();
        if (detail::ReadNull(c, kind, v)) return;
        if (kind != Value::Kind::String) return detail::Mismatch(c, ctx, "string");
        c.ReadString(v);
    }
};

template <>
struct Codec<bool> {
    static void Write(Writer& w, bool v) { w.Boolean(v); }
    static bool empty(bool v) { return !v; }
    static void Read(Cursor& c, bool& v, DecodeContext& ctx) {
        const Value::Kind kind = c.Peek();
        if (detail::ReadNull(c, kind, v)) return;
        if (kind != Value::Kind::Bool) return detail::Mismatch(c, ctx, "bool");
        v = c.ReadBool();
    }
};

template <class I>
struct Codec<I, std::enable_if_t<std::is_integral_v<I> && !std::is_same_v<I, bool>>> {
    static constexpr const char* TypeName() {
        if constexpr (std::is_signed_v<I>) return sizeof(I) == 8 ? "int64" : "int32";
        else return sizeof(I) == 8 ? "uint64" : "uint32";
    }
    static void Write(Writer& w, I v) {
        if constexpr (std::is_signed_v<I>) w.Number(static_cast<std::int64_t>(v));
        else w.Number(static_cast<std::uint64_t>(v));
    }
    static bool empty(I v) { return v == 0; }
    static void Read(Cursor& c, I& v, DecodeContext& ctx) { detail::ReadInteger(c, v, ctx, TypeName()); }
};

template <>
struct Codec<double> {
    static void Write(Writer& w, double v) { w.Number(v); }
    static bool empty(double v) { return v == 0; }
    static void Read(Cursor& c, double& v, DecodeContext& ctx) {
        const Value::Kind kind = c.Peek();
        if (detail::ReadNull(c, kind, v)) return;
        if (kind != Value::Kind::Number) return detail::Mismatch(c, ctx, "float64");
        const std::string_view text = c.ReadNumberText();
        double d = 0;
        const auto r = std::from_chars(text.data(), text.data() + text.size(), d);
        if (r.ec != std::errc()) return ctx.TypeError("number " + std::string(text), "float64");
        v = d;
    }
};

template <>
struct Codec<Value> {
    static void Write(Writer& w, const Value& v) {
        switch (v.GetKind()) {
            case Value::Kind::Null: w.Null(); return;
            case Value::Kind::Bool: w.Boolean(v.AsBool()); return;
            case Value::Kind::Number: w.Number(v.AsNumber()); return;
            case Value::Kind::String: w.String(v.AsString()); return;
            case Value::Kind::Array:
                w.BeginArray();
                for (const Value& item : v.AsArray()) Write(w, item);
                w.EndArray();
                return;
            case Value::Kind::Object:
                w.BeginObject();
                for (const auto& [key, item] : v.AsObject()) {
                    w.Key(key);
                    Write(w, item);
                }
                w.EndObject();
                return;
        }
    }
    static bool empty(const Value& v) { return v.IsNull(); }
    static void Read(Cursor& c, Value& v, DecodeContext&) { v = c.ReadValue(); }
};

template <class T>
struct Codec<std::vector<T>> {
    static void Write(Writer& w, const std::vector<T>& v) {
        w.BeginArray();
        for (const T& item : v) Codec<T>::Write(w, item);
        w.EndArray();
    }
    static bool empty(const std::vector<T>& v) { return v.empty(); }
    static void Read(Cursor& c, std::vector<T>& v, DecodeContext& ctx) {
        const Value::Kind kind = c.Peek();
        if (detail::ReadNull(c, kind, v)) return;
        if (kind != Value::Kind::Array) return detail::Mismatch(c, ctx, "array");
        v.clear();
        c.BeginArray();
        while (c.NextElement()) Codec<T>::Read(c, v.emplace_back(), ctx);
    }
};

// A list that may be absent, written as null when it is.
template <class T>
struct Codec<std::optional<std::vector<T>>> {
    static void Write(Writer& w, const std::optional<std::vector<T>>& v) {
        if (!v) return w.Null();
        Codec<std::vector<T>>::Write(w, *v);
    }
    static bool empty(const std::optional<std::vector<T>>& v) { return !v || v->empty(); }
    static void Read(Cursor& c, std::optional<std::vector<T>>& v, DecodeContext& ctx) {
        const Value::Kind kind = c.Peek();
        if (detail::ReadNull(c, kind, v)) return;
        if (kind != Value::Kind::Array) return detail::Mismatch(c, ctx, "array");
        v.emplace();
        Codec<std::vector<T>>::Read(c, *v, ctx);
    }
};

template <class T>
struct Codec<std::map<std::string, T>> {
    static void Write(Writer& w, const std::map<std::string, T>& v) {
        w.BeginObject();
        for (const auto& [key, item] : v) {
            w.Key(key);
            Codec<T>::Write(w, item);
        }
        w.EndObject();
    }
    static bool empty(const std::map<std::string, T>& v) { return v.empty(); }
    static void Read(Cursor& c, std::map<std::string, T>& v, DecodeContext& ctx) {
        const Value::Kind kind = c.Peek();
        if (detail::ReadNull(c, kind, v)) return;
        if (kind != Value::Kind::Object) return detail::Mismatch(c, ctx, "object");
        std::string key;
        c.BeginObject();
        while (c.NextKey(key)) {
            T item{};
            Codec<T>::Read(c, item, ctx);
            v[key] = std::move(item);
        }
    }
};

template <Record R>
struct Codec<R> {
    static void Write(Writer& w, const R& v) {
        w.BeginObject();
        detail::WriteMembers(w, v);
        w.EndObject();
    }
    static bool empty(const R&) { return false; }
    static void Read(Cursor& c, R& v, DecodeContext& ctx, FieldSet<R> keep = {}) { read<false>(c, v, ctx, keep); }
    // The same with the texts of the usual record read inline, for the
    // elements of long lists (inline everywhere, it would make every start
    // map more code).
    static void ReadElement(Cursor& c, R& v, DecodeContext& ctx, FieldSet<R> keep) { read<true>(c, v, ctx, keep); }

private:
    template <bool InlineTexts>
    static void read(Cursor& c, R& v, DecodeContext& ctx, FieldSet<R> keep) {
        const Value::Kind kind = c.Peek();
        if (detail::ReadNull(c, kind, v)) return;
        if (kind != Value::Kind::Object) return detail::Mismatch(c, ctx, "object");
        std::string_view key;
        std::string scratch;
        std::size_t next = 0;
        bool pending = false, ended = false;
        c.BeginObject();
        if constexpr (detail::IsFlat<R>) {
            detail::ReadInOrder<InlineTexts>(c, v, ctx, keep, std::make_index_sequence<detail::WireNames<R>.size()>(), pending,
                                ended, next);
            if (ended) return;
        }
        while (std::exchange(pending, false) || c.NextMember()) {
            if constexpr (detail::IsFlat<R>) {
                if (detail::ReadGuessed(c, v, ctx, next, keep)) continue;
            }
            c.ReadKey(key, scratch);
            if constexpr (detail::IsFlat<R>) {
                if (detail::ReadExact(c, v, key, ctx, next, keep)) continue;
            } else {
                if (detail::ReadMember(c, v, key, detail::Match::Exact, ctx)) continue;
            }
            if (detail::ReadMember(c, v, key, detail::Match::Folded, ctx)) continue;
            c.SkipValue();
        }
    }
};

namespace detail {

template <class M>
void ResetValue(M& value) {
    if constexpr (requires { value.clear(); }) value.clear();  // keeps a text's storage
    else value = M{};
}
template <class R, class M>
void ResetMember(R& record, const FieldEntry<R, M>& f) {
    ResetValue(record.*f.member);
}
template <class R, class E>
void ResetMember(R& record, const EmbeddedEntry<R, E>& e) {
    (record.*e.member).reset();
}

}  // namespace detail

// Gives every member that decoding can set its empty value again, keeping
// the storage of texts, as a record read over and over wants it. Members
// outside the record's table are left as they are: decoding never sets them.
template <class T>
void ResetDecoded(T& value) {
    if constexpr (Record<T>) {
        std::apply([&](const auto&... f) { (detail::ResetMember(value, f), ...); },
                   JSONFields(static_cast<const T*>(nullptr)));
    } else {
        detail::ResetValue(value);
    }
}

namespace detail {

template <class R, class M, class N>
void NameIfMember(const FieldEntry<R, M>& f, N R::*member, std::string_view& name) {
    if constexpr (std::is_same_v<M, N>) {
        if (f.member == member) name = f.name;
    }
}
template <class R, class E, class N>
void NameIfMember(const EmbeddedEntry<R, E>&, N R::*, std::string_view&) {}

}  // namespace detail

// The JSON key of a record's member (empty for a member not on the list).
template <Record R, class M>
std::string_view FieldName(M R::*member) {
    std::string_view name;
    std::apply([&](const auto&... f) { (detail::NameIfMember(f, member, name), ...); },
               JSONFields(static_cast<const R*>(nullptr)));
    return name;
}

namespace detail {

template <class R, class M, class N>
bool SameMember(M R::*a, N R::*b) {
    if constexpr (std::is_same_v<M, N>) return a == b;
    else return false;
}
template <class R, class M, class... N>
bool IsOneOf(const FieldEntry<R, M>& f, N R::*... members) {
    return (SameMember(f.member, members) || ...);
}
template <class R, class E, class... N>
bool IsOneOf(const EmbeddedEntry<R, E>&, N R::*...) {
    return false;
}

}  // namespace detail

// The fields of members, for a reader that need not keep the others.
template <Record R, class... M>
FieldSet<R> Only(M R::*... members) {
    static constexpr auto& table = detail::FieldTable<R>;
    static_assert(std::tuple_size_v<std::remove_cvref_t<decltype(table)>> <= 64);
    FieldSet<R> set{0};
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        ((set.bits |= detail::IsOneOf(std::get<I>(table), members...) ? std::uint64_t{1} << I : 0), ...);
    }(std::make_index_sequence<std::tuple_size_v<std::remove_cvref_t<decltype(table)>>>());
    return set;
}

// Compact JSON, or indented by `indent` spaces per level.
template <class T>
std::string Encode(const T& value, int indent = 0) {
    std::string out;
    Writer w(out, indent);
    Codec<T>::Write(w, value);
    return out;
}

// Compact JSON with every field marked secret written as the mask.
template <class T>
std::string EncodeMasked(const T& value, std::string_view mask) {
    std::string out;
    Writer w(out);
    w.MaskSecrets(mask);
    Codec<T>::Write(w, value);
    return out;
}

// Decodes one JSON value from text into target. Invalid JSON changes
// nothing; a value of the wrong type is reported after the rest is decoded.
template <class T>
Status Decode(std::string_view text, T& target, Trailing trailing = Trailing::Reject) {
    DecodeContext ctx;
    // Read into a copy, so that text found invalid halfway leaves target
    // as it was.
    T decoded = target;
    Cursor cursor(text);
    Codec<T>::Read(cursor, decoded, ctx);
    if (trailing == Trailing::Reject) cursor.ExpectEnd();
    if (!cursor.Good()) return std::unexpected(SyntaxError(text, trailing));
    target = std::move(decoded);
    if (ctx.error) return std::unexpected(*ctx.error);
    return {};
}

// Whether text decodes as a T, with the outcome Decode() would give, keeping
// nothing: the elements of a list are read one after the other into one
// record.
namespace detail {
template <class T>
struct ListElement {
    using type = void;
};
template <class E>
struct ListElement<std::vector<E>> {
    using type = E;
};
}  // namespace detail

template <class T>
Status Check(std::string_view text, Trailing trailing = Trailing::Reject) {
    DecodeContext ctx;
    Cursor cursor(text);
    using E = typename detail::ListElement<T>::type;
    if constexpr (!std::is_void_v<E>) {
        const Value::Kind kind = cursor.Peek();
        if (kind == Value::Kind::Null) {
            cursor.ReadNull();
        } else if (kind != Value::Kind::Array) {
            detail::Mismatch(cursor, ctx, "array");
        } else {
            E item{};
            cursor.BeginArray();
            while (cursor.NextElement()) {
                ResetDecoded(item);
                // Nothing is kept: a record's fields are only checked.
                if constexpr (Record<E>) Codec<E>::ReadElement(cursor, item, ctx, FieldSet<E>{0});
                else Codec<E>::Read(cursor, item, ctx);
            }
        }
    } else {
        T value{};
        Codec<T>::Read(cursor, value, ctx);
    }
    if (trailing == Trailing::Reject) cursor.ExpectEnd();
    if (!cursor.Good()) return std::unexpected(SyntaxError(text, trailing));
    if (ctx.error) return std::unexpected(*ctx.error);
    return {};
}

}  // namespace json
