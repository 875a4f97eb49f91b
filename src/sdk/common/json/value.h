/*
 * Holds one JSON value in a variant whose active alternative is its kind, so no separate tag can
 * disagree with the data. Arrays and objects own the values inside them, so copying a value copies
 * its whole subtree. Callers check the kind first, then take the content with the matching
 * accessor.
 */
#pragma once

#include <map>
#include <string>
#include <variant>
#include <vector>

namespace json {

// A JSON value of any kind. Objects keep their members sorted by key, which
// is also the order in which they are written.
class Value {
public:
    // The order must match the alternatives of data_, since GetKind casts the variant's index.
    // Null comes first, which makes a default-constructed value null.
    enum class Kind { Null, Bool, Number, String, Array, Object };
    using Array = std::vector<Value>;
    using Object = std::map<std::string, Value>;

    Value() = default;
    Value(std::nullptr_t) {}
    Value(bool b) : data_(b) {}
    Value(double d) : data_(d) {}
    Value(int i) : data_(static_cast<double>(i)) {}
    // Beyond 2^53 a double cannot hold every integer: 9007199254740993 is stored as
    // 9007199254740992.
    Value(long long i) : data_(static_cast<double>(i)) {}
    Value(long i) : data_(static_cast<double>(i)) {}
    Value(std::string s) : data_(std::move(s)) {}
    Value(const char* s) : data_(std::string(s)) {}
    Value(Array a) : data_(std::move(a)) {}
    Value(Object o) : data_(std::move(o)) {}

    Kind GetKind() const { return static_cast<Kind>(data_.index()); }
    bool IsNull() const { return GetKind() == Kind::Null; }
    bool IsBool() const { return GetKind() == Kind::Bool; }
    bool IsNumber() const { return GetKind() == Kind::Number; }
    bool IsString() const { return GetKind() == Kind::String; }
    bool IsArray() const { return GetKind() == Kind::Array; }
    bool IsObject() const { return GetKind() == Kind::Object; }

    // This and the accessors below convert nothing: a kind that differs throws
    // std::bad_variant_access.
    bool AsBool() const { return std::get<bool>(data_); }
    double AsNumber() const { return std::get<double>(data_); }
    const std::string& AsString() const { return std::get<std::string>(data_); }
    std::string& AsString() { return std::get<std::string>(data_); }
    const Array& AsArray() const { return std::get<Array>(data_); }
    Array& AsArray() { return std::get<Array>(data_); }
    const Object& AsObject() const { return std::get<Object>(data_); }
    Object& AsObject() { return std::get<Object>(data_); }

    bool operator==(const Value&) const = default;

private:
    std::variant<std::monostate, bool, double, std::string, Array, Object> data_;
};

// Name of a kind as used in decoding errors ("string", "number", ...).
const char* KindName(Value::Kind kind);

}  // namespace json
