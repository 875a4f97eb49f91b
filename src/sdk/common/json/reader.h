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
// When the value is an array and elements is given, it receives the number
// of elements.
enum class Trailing { Reject, Ignore };
Result<std::size_t> validate(std::string_view text, Trailing trailing, std::size_t* elements = nullptr);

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
    // The same into out, reusing its storage.
    void readString(std::string& out);

    // Object members: call beginObject, then nextKey until it returns false;
    // after each key read or skip exactly one value.
    void beginObject();
    bool nextKey(std::string& key);
    // The same, with key pointing into the text where it can (valid until
    // scratch or the text changes).
    bool nextKey(std::string_view& key, std::string& scratch);
    // nextKey in two steps: whether a member follows, then its key, which
    // takeKey reads only when it is exactly name (the usual case when the
    // caller can guess the next key).
    bool nextMember();
    bool takeKey(std::string_view name);
    void readKey(std::string_view& key, std::string& scratch);
    // Array elements: beginArray, then nextElement until it returns false.
    void beginArray();
    bool nextElement();

    // Reads one value of any kind.
    Value readValue();

    // Offset of the next byte to read.
    std::size_t position() const { return pos_; }

private:
    void skipSpace();
    // Reads a string with neither escapes nor non-ASCII bytes, which needs
    // no decoding; returns nothing (and reads nothing) for any other.
    std::optional<std::string_view> plainString();
    std::string_view text_;
    std::size_t pos_;
};

// Parses text holding exactly one JSON value.
Result<Value> parse(std::string_view text);

// Checks the element of an outermost array at the start of text, and the
// separator after it, as validate() checks them; for readers that get a list
// in pieces. More: a comma follows, Last: the closing bracket; the element
// ends at end and the next one may start at next. Invalid: error is what
// validate() reports for the whole list. Incomplete: text ends first.
struct ElementCheck {
    enum Kind { More, Last, Invalid, Incomplete } kind;
    std::size_t end = 0;
    std::size_t next = 0;
    std::optional<Error> error;
};
ElementCheck checkElement(std::string_view text);

}  // namespace json
