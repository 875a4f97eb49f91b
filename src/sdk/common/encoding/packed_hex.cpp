/*
 * Converts between hex digits and packed bytes, with SSE2 blocks of sixteen digits, then at most
 * one of eight, and a byte-wise loop for the rest. Without SSE2 that loop does all the work, so
 * both routes must agree on results and on which digits are refused. Each block covers an even
 * number of digits, which keeps the loop's position at the start of a byte.
 */
#include "sdk/common/encoding/packed_hex.h"

#include <array>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace encoding {

namespace {

#if defined(__SSE2__)
// Digits into bytes, count of them (sixteen or eight) at a time; false when
// one is not a digit.
template <std::size_t Count>
bool packBlock(const char* digits, char* out) {
    const auto* const from = reinterpret_cast<const __m128i*>(digits);
    // The eight-digit load reads only eight bytes, so it never runs past the digits; the upper
    // half becomes zero.
    const __m128i text = Count == 16 ? _mm_loadu_si128(from) : _mm_loadl_epi64(from);
    const auto between = [text](char lo, char hi) {
        // The comparisons are signed: bytes from 0x80 up count as negative and fail the lower
        // bound.
        return _mm_and_si128(_mm_cmpgt_epi8(text, _mm_set1_epi8(static_cast<char>(lo - 1))),
                             _mm_cmplt_epi8(text, _mm_set1_epi8(static_cast<char>(hi + 1))));
    };
    const __m128i letters = between('a', 'f');
    // One bit for each digit loaded, so the zeroed upper half of a short block is not judged.
    constexpr int all = (1 << Count) - 1;
    if ((_mm_movemask_epi8(_mm_or_si128(between('0', '9'), letters)) & all) != all) return false;
    const __m128i nibbles =
        _mm_sub_epi8(_mm_sub_epi8(text, _mm_set1_epi8('0')), _mm_and_si128(letters, _mm_set1_epi8('a' - '0' - 10)));
    // In each sixteen-bit lane, the first digit is the low byte.
    const __m128i pairs = _mm_or_si128(_mm_and_si128(_mm_slli_epi16(nibbles, 4), _mm_set1_epi16(0xF0)),
                                       _mm_srli_epi16(nibbles, 8));
    // Each lane holds 0 to 255, so packing does not saturate. For "a5" the nibbles are 0x0A and
    // 0x05, the lane is 0xA0 | 0x05, and the byte is 0xA5.
    const __m128i bytes = _mm_packus_epi16(pairs, pairs);
    if constexpr (Count == 16) {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out), bytes);
    } else {
        const int four = _mm_cvtsi128_si32(bytes);
        std::memcpy(out, &four, 4);
    }
    return true;
}

// Bytes into count digits (sixteen or eight).
template <std::size_t Count>
void unpackBlock(const char* packed, char* digits) {
    __m128i bytes;
    if constexpr (Count == 16) {
        bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(packed));
    } else {
        int four;
        std::memcpy(&four, packed, 4);
        bytes = _mm_cvtsi32_si128(four);
    }
    const __m128i low = _mm_set1_epi8(0x0F);
    // The shift works on sixteen-bit lanes and brings in bits of the neighbouring byte, which the
    // mask removes. Interleaving puts the high half first: 0xA5 gives 0x0A, 0x05.
    const __m128i nibbles =
        _mm_unpacklo_epi8(_mm_and_si128(_mm_srli_epi16(bytes, 4), low), _mm_and_si128(bytes, low));
    const __m128i letters = _mm_cmpgt_epi8(nibbles, _mm_set1_epi8(9));
    const __m128i text = _mm_add_epi8(_mm_add_epi8(nibbles, _mm_set1_epi8('0')),
                                      _mm_and_si128(letters, _mm_set1_epi8('a' - '0' - 10)));
    if constexpr (Count == 16) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(digits), text);
    } else {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(digits), text);
    }
}
#endif

// Has an entry for every byte value, with -1 for what is not a lowercase digit.
constexpr auto Nibbles = [] {
    std::array<signed char, 256> table{};
    table.fill(-1);
    for (int c = '0'; c <= '9'; ++c) table[static_cast<std::size_t>(c)] = static_cast<signed char>(c - '0');
    for (int c = 'a'; c <= 'f'; ++c) table[static_cast<std::size_t>(c)] = static_cast<signed char>(c - 'a' + 10);
    return table;
}();

int nibbleOf(char c) { return Nibbles[static_cast<unsigned char>(c)]; }

constexpr char HexDigits[] = "0123456789abcdef";

}  // namespace

char* PackHex(char* out, std::string_view digits) {
    std::size_t i = 0;
#if defined(__SSE2__)
    for (; i + 16 <= digits.size(); i += 16, out += 8) {
        if (!packBlock<16>(digits.data() + i, out)) return nullptr;
    }
    if (i + 8 <= digits.size()) {
        if (!packBlock<8>(digits.data() + i, out)) return nullptr;
        i += 8;
        out += 4;
    }
#endif
    // An odd last digit goes in the high half, with zero below it: "abc" packs to 0xAB 0xC0.
    for (; i < digits.size(); i += 2) {
        const int high = nibbleOf(digits[i]);
        const int low = i + 1 < digits.size() ? nibbleOf(digits[i + 1]) : 0;
        // -1 has all bits set, so the result is negative if either digit was refused.
        if ((high | low) < 0) return nullptr;
        *out++ = static_cast<char>(high << 4 | low);
    }
    return out;
}

const char* UnpackHex(const char* packed, std::size_t count, char* digits) {
    std::size_t i = 0;
#if defined(__SSE2__)
    for (; i + 16 <= count; i += 16, packed += 8) unpackBlock<16>(packed, digits + i);
    if (i + 8 <= count) {
        unpackBlock<8>(packed, digits + i);
        i += 8;
        packed += 4;
    }
#endif
    for (; i < count; i += 2) {
        const auto byte = static_cast<unsigned char>(*packed++);
        digits[i] = HexDigits[byte >> 4];
        // With an odd count the low half of the last byte has no place in digits and is not
        // written.
        if (i + 1 < count) digits[i + 1] = HexDigits[byte & 0xF];
    }
    return packed;
}

}  // namespace encoding
