/*
 * Reads JSON with two implementations of one grammar. Cursor takes values out of the text in a
 * single pass and records only that a fault occurred, while Validator walks the text by recursive
 * descent and words the error. Parse runs the cursor first and turns to Validator, through
 * SyntaxError, only once the cursor is bad, so valid text is not scanned twice. A change to the
 * grammar, the depth limit or the order of checks therefore has to be made in both. A bad cursor
 * stands at the end of its text, which is what makes the callers' loops stop.
 */
#include "sdk/common/json/reader.h"

#include <bit>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "sdk/common/encoding/utf8.h"

namespace json {

namespace {

// Shared with Cursor so that Validator refuses the same nesting the cursor refuses.
constexpr int MaxDepth = Cursor::MaxDepth;

// Exactly the four bytes JSON allows between tokens; std::isspace would also let vertical tab and
// form feed through.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Bytes outside printable ASCII come out as two hex digits, so a newline reads '\x0a'. The
// unsigned copy keeps u >> 4 within 0 to 15; a negative char would index before the table.
std::string quoteChar(char c) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '\'') return "'\\''";
    if (u < 0x20 || u >= 0x7F) {
        static constexpr char hex[] = "0123456789abcdef";
        return std::string("'\\x") + hex[u >> 4] + hex[u & 0xF] + "'";
    }
    return std::string("'") + c + "'";
}

Error invalidCharacter(char c, std::string_view context) {
    return Error("invalid character " + quoteChar(c) + " " + std::string(context));
}

// Stops is for callers that want text usable without decoding, Plain for those that only check the
// string or repair its UTF-8 afterwards.
enum class NonAscii { Plain, Stops };

// The offset of the first byte from pos on that ends a plain run inside a
// string: a quote, a backslash, a control character, or (when asked) a byte
// from 0x80 on; s.size() when there is none. Strings are most of what the
// service sends, so they are scanned eight bytes at a time.
template <NonAscii NonAscii>
[[gnu::always_inline]] inline std::size_t skipPlain(std::string_view s, std::size_t pos) {
#if defined(__SSE2__)
    // Sixteen bytes at a time where the processor has the instructions.
    const __m128i quote = _mm_set1_epi8('"'), backslash = _mm_set1_epi8('\\'), control = _mm_set1_epi8(0x1F);
    // The bound keeps each load inside the text; what is left, under sixteen bytes, falls to the
    // loops below.
    for (; pos + 16 <= s.size(); pos += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data() + pos));
        // As signed bytes, those from 0x80 on are below 0x20 too.
        const __m128i controls = NonAscii == NonAscii::Stops ? _mm_cmplt_epi8(bytes, _mm_set1_epi8(0x20))
                                                              : _mm_cmpeq_epi8(_mm_min_epu8(bytes, control), bytes);
        const __m128i stops = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, quote), _mm_cmpeq_epi8(bytes, backslash)), controls);
        // Bit k of the mask stands for byte k, so the lowest set bit is the earliest stop: a lone
        // quote at pos + 5 gives mask 0x20 and returns pos + 5.
        if (const int mask = _mm_movemask_epi8(stops)) return pos + static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(mask)));
    }
#endif
    // Only on a little-endian machine is the earliest byte of the text the lowest byte of the
    // word, which the bit count below relies on.
    if constexpr (std::endian::native == std::endian::little) {
        constexpr std::uint64_t ones = 0x0101010101010101, high = 0x8080808080808080;
        // High bit set in (at least) the lowest byte that is zero, or below n.
        const auto zero = [](std::uint64_t x) { return (x - ones) & ~x & high; };
        // A borrow can wrongly flag a byte, but only above one that truly matches. In the text "#
        // the quote flags itself and the # after it, and the lowest flag is still right. Bytes
        // from 0x80 on are masked out by ~x.
        const auto below = [](std::uint64_t x, std::uint64_t n) { return (x - ones * n) & ~x & high; };
        for (; pos + 8 <= s.size(); pos += 8) {
            std::uint64_t word;
            std::memcpy(&word, s.data() + pos, 8);
            // XOR with a word full of quotes turns each quote into a zero byte, which zero() then
            // finds. The lowest flag of each test is genuine, so the lowest flag of all three
            // together is too.
            std::uint64_t stops = zero(word ^ (ones * '"')) | zero(word ^ (ones * '\\')) | below(word, 0x20);
            if constexpr (NonAscii == NonAscii::Stops) stops |= word & high;
            // A flag is the top bit of its byte: a stop in byte 2 sets bit 23, and 23 / 8 gives 2.
            if (stops) return pos + static_cast<std::size_t>(std::countr_zero(stops) / 8);
        }
    }
    for (; pos < s.size(); ++pos) {
        const auto c = static_cast<unsigned char>(s[pos]);
        if (c == '"' || c == '\\' || c < 0x20 || (NonAscii == NonAscii::Stops && c >= 0x80)) break;
    }
    return pos;
}

// The methods share pos_. Those that read a value start on its first byte and, on success, return
// nullopt with pos_ just past it; an error is passed straight up and ends the walk.
class Validator {
public:
    explicit Validator(std::string_view text) : s_(text) {}

    std::optional<Error> Value(int depth) {
        Space();
        if (pos_ >= s_.size()) return eof();
        // Checked for each value, not each bracket: the outermost has depth 0, so 1001 nested
        // arrays pass if the innermost is empty, but a value inside that one has depth 1001 and is
        // refused. The end of the text is tested first, as in Cursor::peekSlowly().
        if (depth > MaxDepth) return Error("json: exceeded max depth");
        const char c = s_[pos_];
        switch (c) {
            case '{': return object(depth + 1);
            case '[': return array(depth + 1);
            case '"': return string();
            case 't': return literal("true");
            case 'f': return literal("false");
            case 'n': return literal("null");
            default:
                if (c == '-' || (c >= '0' && c <= '9')) return number();
                return invalid(c, "looking for beginning of value");
        }
    }

    void Space() {
        while (pos_ < s_.size() && isSpace(s_[pos_])) ++pos_;
    }
    std::size_t Pos() const { return pos_; }
    // Whether the text ended before the value did.
    bool Truncated() const { return truncated_; }

private:
    Error eof() {
        truncated_ = true;
        return Error("unexpected end of JSON input");
    }
    static Error invalid(char c, std::string_view context) { return invalidCharacter(c, context); }

    std::optional<Error> object(int depth) {
        ++pos_;
        Space();
        if (pos_ >= s_.size()) return eof();
        if (s_[pos_] == '}') {
            ++pos_;
            return std::nullopt;
        }
        // An empty object was dealt with above, so every round demands a key; after a comma a
        // closing brace is thus an error, as in {"a":1,}.
        for (;;) {
            Space();
            if (pos_ >= s_.size()) return eof();
            if (s_[pos_] != '"') return invalid(s_[pos_], "looking for beginning of object key string");
            if (auto e = string()) return e;
            Space();
            if (pos_ >= s_.size()) return eof();
            if (s_[pos_] != ':') return invalid(s_[pos_], "after object key");
            ++pos_;
            if (auto e = Value(depth)) return e;
            Space();
            if (pos_ >= s_.size()) return eof();
            if (s_[pos_] == ',') {
                ++pos_;
                continue;
            }
            if (s_[pos_] == '}') {
                ++pos_;
                return std::nullopt;
            }
            return invalid(s_[pos_], "after object key:value pair");
        }
    }

    std::optional<Error> array(int depth) {
        ++pos_;
        Space();
        if (pos_ >= s_.size()) return eof();
        if (s_[pos_] == ']') {
            ++pos_;
            return std::nullopt;
        }
        // As for objects, the empty array is already handled: in [1,] the bracket reaches Value(),
        // which reports it as no beginning of a value.
        for (;;) {
            if (auto e = Value(depth)) return e;
            Space();
            if (pos_ >= s_.size()) return eof();
            if (s_[pos_] == ',') {
                ++pos_;
                continue;
            }
            if (s_[pos_] == ']') {
                ++pos_;
                return std::nullopt;
            }
            return invalid(s_[pos_], "after array element");
        }
    }

    std::optional<Error> string() {
        ++pos_;
        while (pos_ < s_.size()) {
            pos_ = skipPlain<NonAscii::Plain>(s_, pos_);
            if (pos_ >= s_.size()) break;
            const char c = s_[pos_];
            if (c == '"') {
                ++pos_;
                return std::nullopt;
            }
            if (static_cast<unsigned char>(c) < 0x20) return invalid(c, "in string literal");
            if (c == '\\') {
                ++pos_;
                if (pos_ >= s_.size()) return eof();
                const char e = s_[pos_];
                if (e == 'u') {
                    for (int k = 1; k <= 4; ++k) {
                        if (pos_ + k >= s_.size()) return eof();
                        const char h = s_[pos_ + k];
                        if (!std::isxdigit(static_cast<unsigned char>(h))) return invalid(h, "in \\u hexadecimal character escape");
                    }
                    // Leaves pos_ on the last hex digit; the increment shared by all escapes then
                    // steps past it.
                    pos_ += 4;
                } else if (e != '"' && e != '\\' && e != '/' && e != 'b' && e != 'f' && e != 'n' && e != 'r' && e != 't') {
                    return invalid(e, "in string escape code");
                }
            }
            ++pos_;
        }
        return eof();
    }

    // Compares byte by byte so that a prefix such as nul counts as cut short, while trap is blamed
    // on its a, where u was expected.
    std::optional<Error> literal(std::string_view word) {
        for (std::size_t k = 0; k < word.size(); ++k) {
            if (pos_ + k >= s_.size()) return eof();
            if (s_[pos_ + k] != word[k]) {
                return invalid(s_[pos_ + k], "in literal " + std::string(word) + " (expecting " + quoteChar(word[k]) + ")");
            }
        }
        pos_ += word.size();
        return std::nullopt;
    }

    // Needs at least one digit, which is what rules out "1." and "1e".
    std::optional<Error> digits(std::string_view context) {
        if (pos_ >= s_.size()) return eof();
        if (s_[pos_] < '0' || s_[pos_] > '9') return invalid(s_[pos_], context);
        while (pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '9') ++pos_;
        return std::nullopt;
    }

    std::optional<Error> number() {
        if (s_[pos_] == '-') {
            ++pos_;
            if (pos_ >= s_.size()) return eof();
        }
        // A leading zero stands alone: in 01 the number ends after the 0, and the caller then
        // reports the 1 as an unexpected character.
        if (s_[pos_] == '0') {
            ++pos_;
        } else if (auto e = digits("in numeric literal")) {
            return e;
        }
        if (pos_ < s_.size() && s_[pos_] == '.') {
            ++pos_;
            if (auto e = digits("after decimal point in numeric literal")) return e;
        }
        if (pos_ < s_.size() && (s_[pos_] == 'e' || s_[pos_] == 'E')) {
            ++pos_;
            if (pos_ < s_.size() && (s_[pos_] == '+' || s_[pos_] == '-')) ++pos_;
            if (auto e = digits("in exponent of numeric literal")) return e;
        }
        return std::nullopt;
    }

    std::string_view s_;
    std::size_t pos_ = 0;
    bool truncated_ = false;
};

// The caller must have checked c with isxdigit; any other character gives a meaningless number.
unsigned hexValue(char c) {
    if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<unsigned>(c - 'a' + 10);
    return static_cast<unsigned>(c - 'A' + 10);
}

// Copies s into out, replacing every invalid UTF-8 byte by U+FFFD.
void appendValidUtf8(std::string& out, std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        std::size_t ascii = i;
        while (ascii < s.size() && static_cast<unsigned char>(s[ascii]) < 0x80) ++ascii;
        out.append(s.data() + i, ascii - i);
        i = ascii;
        if (i == s.size()) break;
        // A length of 0 marks an invalid sequence. Only one byte is then replaced and skipped, so
        // valid text right behind it is kept: byte 0xFF followed by a gives U+FFFD and a.
        const std::size_t length = encoding::DecodeUtf8(s, i).length;
        if (length != 0) {
            out.append(s.substr(i, length));
            i += length;
        } else {
            encoding::AppendUtf8(out, 0xFFFD);
            ++i;
        }
    }
}

}  // namespace

// Gives the inline string reads in the header access to the scan. Non-ASCII bytes stop it because
// those reads copy the bytes without checking their UTF-8.
std::size_t detail::PlainRunEnd(std::string_view text, std::size_t pos) { return skipPlain<NonAscii::Stops>(text, pos); }

const char* KindName(Value::Kind kind) {
    switch (kind) {
        case Value::Kind::Null: return "null";
        case Value::Kind::Bool: return "bool";
        case Value::Kind::Number: return "number";
        case Value::Kind::String: return "string";
        case Value::Kind::Array: return "array";
        case Value::Kind::Object: return "object";
    }
    return "value";
}

Result<std::size_t> Validate(std::string_view text, Trailing trailing) {
    Validator v(text);
    if (auto e = v.Value(0)) return std::unexpected(*e);
    // Taken before trailing space is skipped, so the result points just past the value itself: 2
    // for "12 " with the space after it.
    const std::size_t end = v.Pos();
    if (trailing == Trailing::Reject) {
        v.Space();
        if (v.Pos() < text.size()) {
            return Fail("invalid character " + quoteChar(text[v.Pos()]) + " after top-level value");
        }
    }
    return end;
}

void Cursor::skipSpace() {
    while (pos_ < text_.size() && isSpace(text_[pos_])) ++pos_;
}

// Moving to the end makes every later more() fail, and the state test keeps the cut() that follows
// from turning Invalid into Truncated.
void Cursor::invalid() {
    if (state_ == State::Good) state_ = State::Invalid;
    pos_ = text_.size();
}

void Cursor::cut() {
    if (state_ == State::Good) state_ = State::Truncated;
    pos_ = text_.size();
}

// On a cursor that is already bad this calls cut() again, which changes nothing.
bool Cursor::more() {
    if (pos_ < text_.size()) return true;
    cut();
    return false;
}

bool Cursor::expect(char c) {
    skipSpace();
    if (!more()) return false;
    if (text_[pos_] != c) {
        invalid();
        return false;
    }
    ++pos_;
    return true;
}

bool Cursor::literal(std::string_view word) {
    for (std::size_t k = 0; k < word.size(); ++k) {
        if (pos_ + k >= text_.size()) {
            cut();
            return false;
        }
        if (text_[pos_ + k] != word[k]) {
            invalid();
            return false;
        }
    }
    pos_ += word.size();
    return true;
}

bool Cursor::digits() {
    if (!more()) return false;
    if (text_[pos_] < '0' || text_[pos_] > '9') {
        invalid();
        return false;
    }
    while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') ++pos_;
    return true;
}

// Takes what the inline Peek() leaves: white space before the value, nesting that is too deep, and
// bytes that start no value. It consumes only the space, so the read that follows sees the value's
// first byte.
Value::Kind Cursor::peekSlowly() {
    skipSpace();
    if (!more()) return Value::Kind::Null;
    if (depth_ > MaxDepth) {
        invalid();
        return Value::Kind::Null;
    }
    switch (text_[pos_]) {
        case '{': return Value::Kind::Object;
        case '[': return Value::Kind::Array;
        case '"': return Value::Kind::String;
        case 't':
        case 'f': return Value::Kind::Bool;
        case 'n': return Value::Kind::Null;
        case '-':
        case '0':
        case '1':
        case '2':
        case '3':
        case '4':
        case '5':
        case '6':
        case '7':
        case '8':
        case '9': return Value::Kind::Number;
        default: invalid(); return Value::Kind::Null;
    }
}

// Goes through the same reads as a caller would, so skipped text is checked in full. The recursion
// is bounded by the depth test in Peek(), and on a bad cursor Peek() says null, which ends it.
void Cursor::SkipValue() {
    switch (Peek()) {
        case Value::Kind::Null: return ReadNull();
        case Value::Kind::Bool: (void)ReadBool(); return;
        case Value::Kind::Number: (void)ReadNumberText(); return;
        case Value::Kind::String: return SkipString();
        case Value::Kind::Array:
            BeginArray();
            while (NextElement()) SkipValue();
            return;
        case Value::Kind::Object: {
            std::string_view key;
            std::string scratch;
            BeginObject();
            while (NextKey(key, scratch)) SkipValue();
            return;
        }
    }
}

bool Cursor::ReadBool() {
    skipSpace();
    if (!more()) return false;
    // Anything but a t is compared with false, so a value of another kind makes the cursor bad
    // rather than being taken for false.
    const bool b = text_[pos_] == 't';
    return literal(b ? "true" : "false") && b;
}

void Cursor::ReadNull() {
    skipSpace();
    literal("null");
}

// Follows the steps of Validator::number(). The result points into the text and is not converted,
// so every digit is preserved; it is empty when the number is malformed.
std::string_view Cursor::ReadNumberText() {
    skipSpace();
    const std::size_t start = pos_;
    if (pos_ < text_.size() && text_[pos_] == '-') ++pos_;
    if (!more()) return {};
    if (text_[pos_] == '0') {
        ++pos_;
    } else if (!digits()) {
        return {};
    }
    if (pos_ < text_.size() && text_[pos_] == '.') {
        ++pos_;
        if (!digits()) return {};
    }
    if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
        ++pos_;
        if (pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-')) ++pos_;
        if (!digits()) return {};
    }
    return text_.substr(start, pos_ - start);
}

// Three outcomes: a view into the text, an empty view with the cursor bad, or nullopt with pos_
// still on the opening quote. Callers must step over that quote before they decode.
std::optional<std::string_view> Cursor::plainString() {
    skipSpace();
    if (!more()) return std::string_view();
    if (text_[pos_] != '"') {
        invalid();
        return std::string_view();
    }
    const std::size_t end = skipPlain<NonAscii::Stops>(text_, pos_ + 1);
    if (end == text_.size()) {
        cut();
        return std::string_view();
    }
    // An escape, a byte from 0x80 on or a control character stopped the scan; readEscapedString()
    // sorts them out and rejects the last.
    if (text_[end] != '"') return std::nullopt;
    const std::string_view plain = text_.substr(pos_ + 1, end - pos_ - 1);
    pos_ = end + 1;
    return plain;
}

void Cursor::readEscapedString(std::string& out) {
    // Reads four hexadecimal digits at pos_ + offset into code.
    const auto readHex = [this](std::size_t offset, unsigned& code) {
        code = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            if (pos_ + offset + k >= text_.size()) {
                cut();
                return false;
            }
            const char h = text_[pos_ + offset + k];
            if (!std::isxdigit(static_cast<unsigned char>(h))) {
                invalid();
                return false;
            }
            code = (code << 4) | hexValue(h);
        }
        return true;
    };
    out.clear();
    // Raw text is copied in runs, from runStart to the next escape or the closing quote, so each
    // run has its UTF-8 checked in one go.
    std::size_t runStart = pos_;
    for (;;) {
        pos_ = skipPlain<NonAscii::Plain>(text_, pos_);
        if (!more()) break;
        const char c = text_[pos_];
        if (c == '"') break;
        if (c != '\\') return invalid();  // a control character
        appendValidUtf8(out, text_.substr(runStart, pos_ - runStart));
        if (pos_ + 1 >= text_.size()) return cut();
        const char e = text_[pos_ + 1];
        pos_ += 2;
        switch (e) {
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case '"':
            case '\\':
            case '/': out += e; break;
            case 'u': {
                unsigned code = 0;
                if (!readHex(0, code)) return;
                pos_ += 4;
                if (code >= 0xD800 && code < 0xDC00) {
                    // A high surrogate must be followed by an escaped low one.
                    unsigned low = 0;
                    if (text_.substr(pos_, 2) == "\\u") {
                        if (!readHex(2, low)) return;
                    }
                    if (low >= 0xDC00 && low < 0xE000) {
                        code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                        pos_ += 6;
                    } else {
                        code = 0xFFFD;
                    }
                } else if (code >= 0xDC00 && code < 0xE000) {
                    code = 0xFFFD;
                }
                encoding::AppendUtf8(out, code);
                break;
            }
            default: return invalid();
        }
        runStart = pos_;
    }
    // The loop breaks at the closing quote and also at the end of the text; only the state tells
    // them apart.
    if (!Good()) return out.clear();
    appendValidUtf8(out, text_.substr(runStart, pos_ - runStart));
    ++pos_;
}

std::string Cursor::ReadString() {
    std::string out;
    ReadString(out);
    return out;
}

// Also reached by plain strings with white space before them, hence the second try without
// decoding. A bad string yields an empty view, which empties out.
void Cursor::readStringSlowly(std::string& out) {
    if (const auto plain = plainString()) return (void)out.assign(*plain);
    ++pos_;
    readEscapedString(out);
}

void Cursor::skipStringSlowly() {
    if (plainString()) return;
    ++pos_;
    // Decoded and thrown away, so that a skipped string passes the same checks as one that is
    // read.
    std::string ignored;
    readEscapedString(ignored);
}

void Cursor::BeginObject() {
    if (!expect('{')) return;
    ++depth_;
    first_ = true;
}

// One first_ flag serves all levels: the enclosing container has just received a value, so it
// needs a separator next. In [[],1] closing the inner array leaves the flag false and the comma is
// accepted.
bool Cursor::closeContainer() {
    ++pos_;
    --depth_;
    first_ = false;
    return false;
}

bool Cursor::NextKey(std::string& key) {
    if (!NextMember()) return false;
    std::string_view view;
    ReadKey(view, key);
    // An escaped key was decoded into key itself, and view then points there, so only a key lying
    // in the text has to be copied.
    if (view.data() != key.data()) key.assign(view);
    return Good();
}

bool Cursor::NextKey(std::string_view& key, std::string& scratch) {
    if (!NextMember()) return false;
    ReadKey(key, scratch);
    return Good();
}

// Leaves pos_ on the key's opening quote, where both ReadKey() and TakeKey() expect it.
bool Cursor::nextMemberSlowly() {
    skipSpace();
    if (!more()) return false;
    const char c = text_[pos_];
    if (c == '}') return closeContainer();
    if (first_) {
        first_ = false;
    } else if (c == ',') {
        ++pos_;
        skipSpace();
        if (!more()) return false;
    } else {
        invalid();
        return false;
    }
    // Catches a comma with no member after it as well as one before the first member.
    if (text_[pos_] != '"') {
        invalid();
        return false;
    }
    return true;
}

// Consumes the colon too, so the cursor stands before the value. The key may point into scratch
// and is lost once scratch is reused.
void Cursor::ReadKey(std::string_view& key, std::string& scratch) {
    if (const auto plain = plainString()) {
        key = *plain;
    } else {
        ++pos_;
        readEscapedString(scratch);
        key = scratch;
    }
    expect(':');
    if (!Good()) key = {};
}

void Cursor::BeginArray() {
    if (!expect('[')) return;
    ++depth_;
    first_ = true;
}

bool Cursor::NextElement() {
    skipSpace();
    if (!more()) return false;
    const char c = text_[pos_];
    if (first_) {
        first_ = false;
        if (c == ']') return closeContainer();
        return true;
    }
    if (c == ']') return closeContainer();
    // What follows the comma is not examined: in [1,] this returns true, and the read of the next
    // element rejects the bracket.
    if (c == ',') {
        ++pos_;
        return true;
    }
    invalid();
    return false;
}

// After a fault this still returns a value, possibly half filled, so callers must check Good()
// before using it.
Value Cursor::ReadValue() {
    switch (Peek()) {
        case Value::Kind::Null: ReadNull(); return Value();
        case Value::Kind::Bool: return Value(ReadBool());
        case Value::Kind::Number: {
            const std::string_view t = ReadNumberText();
            // from_chars leaves d untouched when it finds no number, so the empty text of a bad
            // cursor gives 0.
            double d = 0;
            std::from_chars(t.data(), t.data() + t.size(), d);
            return Value(d);
        }
        case Value::Kind::String: return Value(ReadString());
        case Value::Kind::Array: {
            Value::Array items;
            BeginArray();
            while (NextElement()) items.push_back(ReadValue());
            return Value(std::move(items));
        }
        case Value::Kind::Object: {
            Value::Object members;
            // Local to this call, so reading a nested object cannot overwrite the key its value is
            // stored under.
            std::string key;
            BeginObject();
            while (NextKey(key)) members[key] = ReadValue();
            return Value(std::move(members));
        }
    }
    return Value();
}

// A bad cursor already stands at the end and keeps the fault it has.
void Cursor::ExpectEnd() {
    skipSpace();
    if (pos_ < text_.size()) invalid();
}

Error ElementError(std::string_view text) {
    Validator v(text);
    // Depth 1: inside the outermost array, as Validate() reads its elements.
    if (auto e = v.Value(1)) return std::move(*e);
    // The element itself was valid, so the fault to report is a byte after it that neither
    // separates elements nor closes the list.
    v.Space();
    if (v.Pos() < text.size() && text[v.Pos()] != ',' && text[v.Pos()] != ']') {
        return invalidCharacter(text[v.Pos()], "after array element");
    }
    // The cursor and Validate() read the same grammar; this is never reached.
    return Error("json: invalid input");
}

// Scans again from the start, a cost paid only for text that has already failed. The trailing mode
// must match how the cursor was used, or a fault after the value goes unseen.
Error SyntaxError(std::string_view text, Trailing trailing) {
    if (auto end = Validate(text, trailing); !end) return end.error();
    // The cursor and Validate() read the same grammar; this is never reached.
    return Error("json: invalid input");
}

Result<Value> Parse(std::string_view text) {
    Cursor cursor(text);
    Value value = cursor.ReadValue();
    cursor.ExpectEnd();
    // Tested only after ExpectEnd(), so one check covers faults in the value and bytes after it;
    // the partial value is dropped.
    if (!cursor.Good()) return std::unexpected(SyntaxError(text, Trailing::Reject));
    return value;
}

}  // namespace json
