#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "sdk/common/encoding/words.h"
#include "sdk/common/error.h"
#include "sdk/common/json/value.h"

namespace json {

// Checks that text starts (after white space) with one complete JSON value
// and returns the offset just past it. With trailing == Trailing::Reject any
// non-space byte after the value is a syntax error.
enum class Trailing { Reject, Ignore };
Result<std::size_t> Validate(std::string_view text, Trailing trailing);

namespace detail {

// The kind of value a byte starts, -1 for white space and bytes that start
// none.
inline constexpr auto ValueStarts = [] {
    std::array<signed char, 256> table{};
    table.fill(-1);
    const auto set = [&table](char c, Value::Kind kind) {
        table[static_cast<unsigned char>(c)] = static_cast<signed char>(kind);
    };
    set('{', Value::Kind::Object);
    set('[', Value::Kind::Array);
    set('"', Value::Kind::String);
    set('t', Value::Kind::Bool);
    set('f', Value::Kind::Bool);
    set('n', Value::Kind::Null);
    set('-', Value::Kind::Number);
    for (char c = '0'; c <= '9'; ++c) set(c, Value::Kind::Number);
    return table;
}();

// Whether the n bytes at p and q are the same: keys are short, so they are
// compared here, in words that may overlap, rather than by a library call.
[[gnu::always_inline]] inline bool SameBytes(const char* p, const char* q, std::size_t n) {
    if (n >= 8) {
        using encoding::LoadWord;
        for (std::size_t i = 0; i + 8 < n; i += 8) {
            if (LoadWord(p + i) != LoadWord(q + i)) return false;
        }
        return LoadWord(p + n - 8) == LoadWord(q + n - 8);
    }
    if (n >= 4) {
        using Half = std::uint32_t;
        using encoding::LoadWordOf;
        return LoadWordOf<Half>(p) == LoadWordOf<Half>(q) && LoadWordOf<Half>(p + n - 4) == LoadWordOf<Half>(q + n - 4);
    }
    for (std::size_t i = 0; i < n; ++i) {
        if (p[i] != q[i]) return false;
    }
    return true;
}

// The offset of the first byte from pos on that ends a run of plain string
// bytes (neither quote, backslash, control character nor a byte from 0x80
// on); text.size() when there is none.
std::size_t PlainRunEnd(std::string_view text, std::size_t pos);

}  // namespace detail

// Reads JSON text and checks it in the same pass. Text that breaks off or
// breaks the syntax makes the cursor bad: from then on every read returns an
// empty value (Peek() says null) and moves no further, so that a caller's
// loops end; Validate() over the same text gives the words for the fault.
class Cursor {
public:
    // depth: the arrays and objects the text lies in (1 for an element of
    // an outermost list), so that nesting is limited as Validate() limits it.
    explicit Cursor(std::string_view text, std::size_t pos = 0, int depth = 0)
        : text_(text), pos_(pos), depth_(depth) {}

    // Whether everything read so far was valid JSON; Truncated(): whether
    // the text ended before the value did (and nothing invalid came first).
    bool Good() const { return state_ == State::Good; }
    bool Truncated() const { return state_ == State::Truncated; }

    // Nesting deeper than this is refused rather than risking the stack.
    static constexpr int MaxDepth = 1000;

    // The hot reads have their usual case (compact text) here, always
    // inline, and the rest out of line.
    [[gnu::always_inline]] Value::Kind Peek() {
        if (pos_ < text_.size() && depth_ <= MaxDepth) {
            const signed char kind = detail::ValueStarts[static_cast<unsigned char>(text_[pos_])];
            if (kind >= 0) return static_cast<Value::Kind>(kind);
        }
        return peekSlowly();
    }
    void SkipValue();
    bool ReadBool();
    void ReadNull();
    std::string_view ReadNumberText();
    std::string ReadString();
    // The same into out, reusing its storage.
    [[gnu::always_inline]] void ReadString(std::string& out) {
        if (const std::size_t end = plainStringEnd()) {
            // Cheaper than assign, which allows for text overlapping out.
            out.clear();
            out.append(text_.data() + pos_ + 1, end - pos_ - 1);
            pos_ = end + 1;
            return;
        }
        readStringSlowly(out);
    }
    // Checks the string at the cursor and moves past it.
    [[gnu::always_inline]] void SkipString() {
        if (const std::size_t end = plainStringEnd()) {
            pos_ = end + 1;
            return;
        }
        skipStringSlowly();
    }

    // Object members: call beginObject, then nextKey until it returns false;
    // after each key read or skip exactly one value.
    void BeginObject();
    bool NextKey(std::string& key);
    // The same, with key pointing into the text where it can (valid until
    // scratch or the text changes).
    bool NextKey(std::string_view& key, std::string& scratch);
    // nextKey in two steps: whether a member follows, then its key, which
    // takeKey reads only when it is exactly name (the usual case when the
    // caller can guess the next key).
    [[gnu::always_inline]] bool NextMember() {
        if (pos_ + 1 < text_.size()) {
            if (first_) {
                if (text_[pos_] == '"') {
                    first_ = false;
                    return true;
                }
            } else if (text_[pos_] == ',' && text_[pos_ + 1] == '"') {
                ++pos_;
                return true;
            }
        }
        return nextMemberSlowly();
    }
    [[gnu::always_inline]] bool TakeKey(std::string_view name) {
        // The key is name when the text holds name between two quotes: name
        // itself has no quote, backslash or control character.
        const std::size_t end = pos_ + 1 + name.size();
        if (end >= text_.size() || text_[end] != '"' || !detail::SameBytes(text_.data() + pos_ + 1, name.data(), name.size())) {
            return false;
        }
        pos_ = end + 1;
        if (pos_ < text_.size() && text_[pos_] == ':') {
            ++pos_;
            return true;
        }
        return expect(':');
    }
    void ReadKey(std::string_view& key, std::string& scratch);
    // Array elements: beginArray, then nextElement until it returns false.
    void BeginArray();
    bool NextElement();

    // Reads one value of any kind.
    Value ReadValue();

    // Makes the cursor bad unless only white space follows.
    void ExpectEnd();

    // Offset of the next byte to read.
    std::size_t Position() const { return pos_; }

private:
    enum class State : unsigned char { Good, Invalid, Truncated };
    Value::Kind peekSlowly();
    bool nextMemberSlowly();
    // The offset of the closing quote of a string at the cursor that needs
    // no decoding (no escape, no byte from 0x80 on), 0 for any other.
    [[gnu::always_inline]] std::size_t plainStringEnd() const {
        if (pos_ >= text_.size() || text_[pos_] != '"') return 0;
        const std::size_t end = detail::PlainRunEnd(text_, pos_ + 1);
        return end < text_.size() && text_[end] == '"' ? end : 0;
    }
    void readStringSlowly(std::string& out);
    void skipStringSlowly();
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
Result<Value> Parse(std::string_view text);

// The syntax error Validate() finds in text, for a reader whose cursor went
// bad.
Error SyntaxError(std::string_view text, Trailing trailing);

// The syntax error Validate() reports for a whole list whose element at the
// start of text, or the separator after it, is invalid.
Error ElementError(std::string_view text);

}  // namespace json
