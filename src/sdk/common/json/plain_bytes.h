#pragma once

// The scan for the bytes the JSON writer copies as they stand, inline for
// the loops that call it once per string.

#include <array>
#include <bit>
#include <cstddef>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace json::detail {

// Printable ASCII but the quote, the backslash and the three characters HTML
// gives a meaning.
inline constexpr auto PlainByte = [] {
    std::array<bool, 256> plain{};
    for (std::size_t c = 0x20; c < 0x7F; ++c) plain[c] = true;
    for (const char c : {'"', '\\', '<', '>', '&'}) plain[static_cast<unsigned char>(c)] = false;
    return plain;
}();

// The end of the run of plain bytes from pos on; sixteen bytes at a time
// where the processor has the instructions, since most text is plain.
inline std::size_t PlainBytesEnd(std::string_view s, std::size_t pos) {
#if defined(__SSE2__)
    for (; pos + 16 <= s.size(); pos += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data() + pos));
        const auto is = [bytes](char c) { return _mm_cmpeq_epi8(bytes, _mm_set1_epi8(c)); };
        // As signed bytes, those from 0x80 on are below 0x20 too.
        const __m128i stops = _mm_or_si128(
            _mm_or_si128(_mm_or_si128(_mm_cmplt_epi8(bytes, _mm_set1_epi8(0x20)), is('\x7F')), _mm_or_si128(is('"'), is('\\'))),
            _mm_or_si128(_mm_or_si128(is('<'), is('>')), is('&')));
        if (const int mask = _mm_movemask_epi8(stops)) return pos + static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(mask)));
    }
#endif
    while (pos < s.size() && PlainByte[static_cast<unsigned char>(s[pos])]) ++pos;
    return pos;
}

}  // namespace json::detail
