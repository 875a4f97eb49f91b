#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace encoding {

// One character read from UTF-8 text.
struct Utf8Char {
    char32_t code = 0;
    // Bytes the character takes; 0 when the byte read starts no valid
    // sequence.
    std::size_t length = 0;
};

// The character whose UTF-8 form starts at text[i] (i < text.size()).
// Valid forms are the shortest ones, U+0000..U+10FFFF without the
// surrogates U+D800..U+DFFF: an overlong form, a surrogate, a code point
// above U+10FFFF, a sequence cut short by the end of text and a stray
// continuation byte all give length 0, and the caller treats the one byte
// at i as invalid.
Utf8Char decodeUtf8(std::string_view text, std::size_t i);

// Appends the UTF-8 form of code (a valid code point).
void appendUtf8(std::string& out, char32_t code);

// The number of characters in valid UTF-8 text: the bytes that are not
// continuation bytes.
std::size_t countUtf8Characters(std::string_view text);

}  // namespace encoding
