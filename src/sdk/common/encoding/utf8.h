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
// at i as invalid. Inline, as the JSON codec and the table call it at every
// non-ASCII byte.
inline Utf8Char DecodeUtf8(std::string_view text, std::size_t i) {
    const auto at = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = at(i);
    if (lead < 0x80) return {lead, 1};
    // The second byte's range rules out overlong forms, surrogates and code
    // points above U+10FFFF without building the code point first.
    std::size_t length;
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return {};
    }
    if (length > text.size() - i) return {};
    if (at(i + 1) < low || at(i + 1) > high) return {};
    char32_t code = lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
        const unsigned char next = at(i + k);
        if ((next & 0xC0) != 0x80) return {};
        code = (code << 6) | (next & 0x3F);
    }
    return {code, length};
}

// Appends the UTF-8 form of code (a valid code point).
void AppendUtf8(std::string& out, char32_t code);

// The number of characters in valid UTF-8 text: the bytes that are not
// continuation bytes.
std::size_t CountUtf8Characters(std::string_view text);

}  // namespace encoding
