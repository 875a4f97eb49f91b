/*
 * Handles the two dot segments as whole values, then encodes the rest byte by byte.
 */
#include "plugin/resources/path_segment.h"

namespace resources {

namespace {

bool unreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

}  // namespace

std::string EscapePathSegment(std::string_view value) {
    // HTTP clients resolve dot segments before sending.
    if (value == ".") return "%2E";
    if (value == "..") return "%2E%2E";
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(value.size());
    // Reading bytes as unsigned keeps c >> 4 within the 16 digits: 0xC3 gives 12 and 3, written as
    // %C3.
    for (const unsigned char c : value) {
        if (unreserved(c)) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 0xF];
        }
    }
    return out;
}

}  // namespace resources
