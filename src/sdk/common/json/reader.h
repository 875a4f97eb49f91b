#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "sdk/common/error.h"
#include "sdk/common/json/value.h"

namespace json {

// Checks that text starts (after white space) with one complete JSON value
// and returns the offset just past it. With trailing == Trailing::Reject any
// non-space byte after the value is a syntax error.
enum class Trailing { Reject, Ignore };
Result<std::size_t> validate(std::string_view text, Trailing trailing);

// Reads already validated JSON text. Every operation assumes validity;
// run validate() first.
class Cursor {
public:
    explicit Cursor(std::string_view text, std::size_t pos = 0) : text_(text), pos_(pos) {}

    Value::Kind peek();
    void skipValue();
    bool readBool();
    void readNull();
    std::string_view readNumberText();
    std::string readString();

    // Object members: call beginObject, then nextKey until it returns false;
    // after each key read or skip exactly one value.
    void beginObject();
    bool nextKey(std::string& key);
    // Array elements: beginArray, then nextElement until it returns false.
    void beginArray();
    bool nextElement();

    // Reads one value of any kind.
    Value readValue();

private:
    void skipSpace();
    std::string_view text_;
    std::size_t pos_;
};

// Parses text holding exactly one JSON value.
Result<Value> parse(std::string_view text);

}  // namespace json
