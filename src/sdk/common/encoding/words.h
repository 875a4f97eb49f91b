#pragma once

// Text handled a word at a time: read eight bytes as one number whose lowest
// byte is the first, on any machine, or copied sixteen at a time.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace encoding {

inline constexpr std::uint64_t ByteOnes = 0x0101010101010101;
inline constexpr std::uint64_t ByteHighBits = ByteOnes * 0x80;

template <typename Word>
Word LoadWordOf(const char* p) {
    Word word;
    std::memcpy(&word, p, sizeof word);
    if constexpr (std::endian::native == std::endian::big) word = std::byteswap(word);
    return word;
}

inline std::uint64_t LoadWord(const char* p) { return LoadWordOf<std::uint64_t>(p); }

// The first n bytes, n below eight; the bytes above them are zero.
inline std::uint64_t LoadShortWord(const char* p, std::size_t n) {
    if (n >= 4) {
        // Two reads that overlap when n is below eight.
        const std::uint64_t high = LoadWordOf<std::uint32_t>(p + n - 4);
        return LoadWordOf<std::uint32_t>(p) | high << 8 * (n - 4);
    }
    if (n == 0) return 0;
    const auto byte = [p](std::size_t i) { return std::uint64_t{static_cast<unsigned char>(p[i])} << 8 * i; };
    return byte(0) | byte(n / 2) | byte(n - 1);
}

// The mask of the bytes from the nth on, n below eight.
inline std::uint64_t BytesFrom(std::size_t n) { return ~std::uint64_t{0} << 8 * n; }

// Copies n bytes sixteen at a time, which is quicker for short texts than a
// call of memcpy: reads and writes up to 15 bytes past them, which must be
// there. Returns the end of what was copied.
inline char* CopyInBlocks(char* to, const char* from, std::size_t n) {
    for (std::size_t i = 0; i < n; i += 16) std::memcpy(to + i, from + i, 16);
    return to + n;
}

}  // namespace encoding
