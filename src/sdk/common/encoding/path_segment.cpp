/*
 * Both functions copy the bytes they may keep and write the others as a mark and two upper-case
 * hex digits. They differ in the rule: a URL segment keeps a fixed set, while a file name changes
 * only what the caller lists.
 */
#include "sdk/common/encoding/path_segment.h"

namespace encoding {

namespace {

bool unreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

constexpr char HexDigits[] = "0123456789ABCDEF";

}  // namespace

std::string EscapePathSegment(std::string_view value) {
    // HTTP clients resolve dot segments before sending.
    if (value == ".") return "%2E";
    // A dot is otherwise unreserved, so the loop below would leave these two values unchanged.
    if (value == "..") return "%2E%2E";
    std::string out;
    out.reserve(value.size());
    // As unsigned, bytes from 0x80 up shift to an index within HexDigits.
    for (const unsigned char c : value) {
        if (unreserved(c)) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += HexDigits[c >> 4];
            out += HexDigits[c & 0xF];
        }
    }
    return out;
}

std::string EscapeFileName(std::string_view name, std::string_view unsafe) {
    std::string out;
    out.reserve(name.size());
    for (const char c : name) {
        if (unsafe.find(c) == std::string_view::npos) {
            out += c;
            continue;
        }
        const auto byte = static_cast<unsigned char>(c);
        out += '_';
        out += HexDigits[byte >> 4];
        out += HexDigits[byte & 0xF];
    }
    return out;
}

}  // namespace encoding
