#pragma once

// Printable ASCII (0x20 to 0x7E): text made only of it holds no line break
// and nothing to escape, and is as wide on a terminal as it is long. Found
// eight bytes at a time.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "sdk/common/encoding/words.h"

namespace encoding {

// The high bit of each byte of word that is not printable ASCII.
inline std::uint64_t UnprintableBytesOf(std::uint64_t word) {
    // Bytes below 0x20, and bytes from 0x7F on, set their high bit.
    return (((word - ByteOnes * 0x20) & ~word) | ((word + ByteOnes) | word)) & ByteHighBits;
}

// Not zero when text holds a byte that is not printable ASCII.
inline std::uint64_t UnprintableBytesIn(std::string_view text) {
    const std::size_t n = text.size();
    // A short text is filled up with spaces.
    if (n < 8) return UnprintableBytesOf(LoadShortWord(text.data(), n) | (ByteOnes * ' ' & BytesFrom(n)));
    std::uint64_t found = 0;
    for (std::size_t i = 0; i + 8 < n; i += 8) found |= UnprintableBytesOf(LoadWord(text.data() + i));
    // The last word may overlap the one before it.
    return found | UnprintableBytesOf(LoadWord(text.data() + n - 8));
}

// How many leading bytes of text are printable ASCII.
inline std::size_t PrintableAsciiRun(std::string_view text) {
    std::size_t i = 0;
    while (i + 8 <= text.size() && UnprintableBytesOf(LoadWord(text.data() + i)) == 0) i += 8;
    while (i < text.size() && static_cast<unsigned char>(text[i]) - 0x20u < 0x5Fu) ++i;
    return i;
}

}  // namespace encoding
