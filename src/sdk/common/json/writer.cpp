/*
 * Appends JSON text to a string as the calls arrive, with no tree in between. counts_ holds one
 * entry per open container, the number of members begun in it, and from this come the commas, the
 * indentation depth and whether a closing bracket gets its own line. Begin and End calls must pair
 * up, and in an object each value follows its Key. Strings and keys share one escaping routine,
 * and the number formatters at the end differ in when they switch to an exponent.
 */
#include "sdk/common/json/writer.h"

#include <charconv>
#include <cmath>

#include "sdk/common/encoding/utf8.h"
#include "sdk/common/json/plain_bytes.h"

namespace json {

namespace {

constexpr char HexDigits[] = "0123456789abcdef";

void appendUnicodeEscape(std::string& out, unsigned code) {
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) out += HexDigits[(code >> shift) & 0xF];
}

}  // namespace

void AppendEscaped(std::string& out, std::string_view s) {
    out += '"';
    std::size_t i = 0;
    while (i < s.size()) {
        // Most text is a run of plain bytes, appended at once.
        const std::size_t run = detail::PlainBytesEnd(s, i);
        if (run > i) {
            out.append(s.data() + i, run - i);
            i = run;
            // The run may reach the end of the text, where there is no byte left to examine below.
            if (i == s.size()) break;
        }
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            switch (c) {
                case '"': out += "\\\""; break;
                case '\\': out += "\\\\"; break;
                case '\n': out += "\\n"; break;
                case '\r': out += "\\r"; break;
                case '\t': out += "\\t"; break;
                case '<':
                case '>':
                case '&': appendUnicodeEscape(out, c); break;
                default:
                    // Control characters, DEL included, never reach a
                    // terminal raw from a JSON document.
                    if (c < 0x20 || c == 0x7F) {
                        appendUnicodeEscape(out, c);
                    } else {
                        out += static_cast<char>(c);
                    }
            }
            ++i;
            continue;
        }
        const std::size_t length = encoding::DecodeUtf8(s, i).length;
        // A byte that begins no valid sequence becomes one replacement character. Stepping a
        // single byte keeps a valid character that follows it.
        if (length == 0) {
            out += "\\ufffd";
            ++i;
            continue;
        }
        // A valid sequence starting at 0x80 or above has at least two bytes, so this read stays
        // inside s.
        const auto next = static_cast<unsigned char>(s[i + 1]);
        if (length == 2 && c == 0xC2 && next < 0xA0) {
            // The C1 controls U+0080 to U+009F (C2 80 to C2 9F), which
            // terminals take as commands as they take ESC.
            appendUnicodeEscape(out, next);
        } else if (length == 3 && c == 0xE2 && next == 0x80 && (static_cast<unsigned char>(s[i + 2]) & 0xFE) == 0xA8) {
            // U+2028 and U+2029 are E2 80 A8 / E2 80 A9.
            appendUnicodeEscape(out, 0x2028 + (static_cast<unsigned char>(s[i + 2]) & 1));
        } else {
            out.append(s.substr(i, length));
        }
        i += length;
    }
    out += '"';
}

void Writer::newline(std::size_t depth) {
    out_ += '\n';
    out_.append(depth * static_cast<std::size_t>(indent_), ' ');
}

// Puts the separator due before a value. After a key there is none, as Key has written it; at the
// top level there is none either. Otherwise this is an array element: a comma unless it is the
// first, then its own line when indenting.
void Writer::beforeValue() {
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    if (counts_.empty()) return;
    if (counts_.back()++ > 0) out_ += ',';
    if (indent_ > 0) newline(counts_.size());
}

void Writer::Null() {
    beforeValue();
    out_ += "null";
}

void Writer::Boolean(bool b) {
    beforeValue();
    out_ += b ? "true" : "false";
}

void Writer::Number(std::int64_t n) {
    beforeValue();
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, n);
    out_.append(buf, r.ptr);
}

void Writer::Number(std::uint64_t n) {
    beforeValue();
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, n);
    out_.append(buf, r.ptr);
}

void Writer::Number(double d) {
    beforeValue();
    out_ += FormatNumber(d);
}

// The text goes out unchecked, so it must already be a JSON number; this keeps digits a double
// would lose.
void Writer::NumberText(std::string_view text) {
    beforeValue();
    out_ += text;
}

void Writer::String(std::string_view s) {
    beforeValue();
    AppendEscaped(out_, s);
}

void Writer::BeginObject() {
    beforeValue();
    out_ += '{';
    counts_.push_back(0);
}

// Counts the member here, and afterKey_ stops the value that follows from being counted again. A
// container must be open, since counts_.back() needs an entry.
void Writer::Key(std::string_view name) {
    if (counts_.back()++ > 0) out_ += ',';
    if (indent_ > 0) newline(counts_.size());
    AppendEscaped(out_, name);
    out_ += indent_ > 0 ? ": " : ":";
    afterKey_ = true;
}

void Writer::close(char c) {
    // The entry is popped before the line break, so the bracket lines up with the parent's level.
    // With a count of zero there is no break, which leaves {} or [] on one line.
    const std::size_t count = counts_.back();
    counts_.pop_back();
    if (indent_ > 0 && count > 0) newline(counts_.size());
    out_ += c;
}

void Writer::EndObject() { close('}'); }

void Writer::BeginArray() {
    beforeValue();
    out_ += '[';
    counts_.push_back(0);
}

void Writer::EndArray() { close(']'); }

namespace {

// Without a precision, to_chars gives the fewest digits that read back as the same double.
std::string toChars(double d, std::chars_format format) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, d, format);
    return std::string(buf, r.ptr);
}

// Exponent of the shortest scientific form, e.g. 6 for 1e+06.
int decimalExponent(double d) {
    const std::string s = toChars(d, std::chars_format::scientific);
    const auto e = s.find('e');
    int exponent = 0;
    // from_chars accepts a minus but no plus, so a plus is skipped: "1e+06" is read from "06" and
    // gives 6, "1e-07" from "-07" and gives -7.
    std::from_chars(s.data() + e + (s[e + 1] == '+' ? 2 : 1), s.data() + s.size(), exponent);
    return exponent;
}

}  // namespace

std::string FormatNumber(double d) {
    const double magnitude = std::fabs(d);
    // Zero is excluded because it would otherwise count as below 1e-6. So 1e20 is written out in
    // full and 1e21 becomes 1e+21.
    if (magnitude != 0 && (magnitude < 1e-6 || magnitude >= 1e21)) {
        std::string s = toChars(d, std::chars_format::scientific);
        // 1e-07 is written 1e-7.
        const std::size_t n = s.size();
        // Only a negative exponent of one digit is padded here, as positive ones start at 21;
        // 1e-10 has no zero to drop.
        if (n >= 4 && s[n - 4] == 'e' && s[n - 3] == '-' && s[n - 2] == '0') s.erase(n - 2, 1);
        return s;
    }
    return toChars(d, std::chars_format::fixed);
}

// Uses an exponent outside 1e-4 up to 1e6: 100000 stays as it is, 1000000 becomes 1e+06 and
// 0.00001 becomes 1e-05. Infinity and NaN leave early because their text has no exponent for
// decimalExponent to find.
std::string FormatGeneral(double d) {
    if (d == 0 || !std::isfinite(d)) return toChars(d, std::chars_format::fixed);
    const int exponent = decimalExponent(d);
    if (exponent < -4 || exponent >= 6) return toChars(d, std::chars_format::scientific);
    return toChars(d, std::chars_format::fixed);
}

std::string FormatPlain(double d) { return toChars(d, std::chars_format::fixed); }

}  // namespace json
