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

// Reads JSON text and checks it in the same pass. Text that breaks off or
// breaks the syntax makes the cursor bad: from then on every read returns an
// empty value (peek() says null) and moves no further, so that a caller's
// loops end; validate() over the same text gives the words for the fault.
class Cursor {
public:
    // depth: the arrays and objects the text lies in (1 for an element of
    // an outermost list), so that nesting is limited as validate() limits it.
    explicit Cursor(std::string_view text, std::size_t pos = 0, int depth = 0)
        : text_(text), pos_(pos), depth_(depth) {}

    // Whether everything read so far was valid JSON; truncated(): whether
    // the text ended before the value did (and nothing invalid came first).
    bool good() const { return state_ == State::Good; }
    bool truncated() const { return state_ == State::Truncated; }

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

    // Makes the cursor bad unless only white space follows.
    void expectEnd();

    // Offset of the next byte to read.
    std::size_t position() const { return pos_; }

private:
    enum class State : unsigned char { Good, Invalid, Truncated };
    void skipSpace();
    // Marks the text invalid (or cut short) where the cursor stands; the
    // first fault found is the one that counts.
    void invalid();
    void cut();
    // Whether a byte is left to read; marks the text cut short when not.
    bool more();
    // Consumes c, which must stand at the cursor.
    bool expect(char c);
    bool literal(std::string_view word);
    bool digits();
    // Reads a string with neither escapes nor non-ASCII bytes, which needs
    // no decoding; returns nothing (and reads nothing) for any other. A bad
    // string gives an empty one.
    std::optional<std::string_view> plainString();
    // After the opening quote: reads the rest of a string into out.
    void readEscapedString(std::string& out);
    bool closeContainer();

    std::string_view text_;
    std::size_t pos_;
    int depth_;
    // Right after beginObject or beginArray, where the closing bracket may
    // come and a separator may not.
    bool first_ = false;
    State state_ = State::Good;
};

// Parses text holding exactly one JSON value.
Result<Value> parse(std::string_view text);

// The syntax error validate() finds in text, for a reader whose cursor went
// bad.
Error syntaxError(std::string_view text, Trailing trailing);

// The syntax error validate() reports for a whole list whose element at the
// start of text, or the separator after it, is invalid.
Error elementError(std::string_view text);

}  // namespace json
