/*
 * Tests decoding against a table of boundary cases, then checks that encoding and decoding undo
 * each other, and last that characters are counted rather than bytes. The table fixes the
 * decoder's results by hand, so the round trip cannot pass merely because both directions share a
 * mistake.
 */
#include "sdk/common/encoding/utf8.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

TEST(Utf8, DecodesTheCharacterAtAPosition) {
    struct Case {
        const char* name;
        std::string text;
        std::size_t at;
        std::size_t wantLength;  // 0: the byte at `at` is invalid
        char32_t wantCode;       // 0 when invalid
    };
    // Sequences at both ends of each length are paired with the nearest ones that must be refused,
    // such as U+D7FF and the first surrogate. The NUL row gives code 0 like an invalid byte, so
    // only its length of 1 tells the two apart.
    const Case cases[] = {
        {"ASCII", "a", 0, 1, U'a'},
        {"NUL", std::string(1, '\0'), 0, 1, 0},
        {"DEL", "\x7f", 0, 1, 0x7F},
        {"two bytes, lowest", "\xc2\x80", 0, 2, 0x80},
        {"two bytes", "\xc3\xa9", 0, 2, 0xE9},
        {"two bytes, highest", "\xdf\xbf", 0, 2, 0x7FF},
        {"three bytes, lowest", "\xe0\xa0\x80", 0, 3, 0x800},
        {"three bytes", "\xe5\xb1\xb1", 0, 3, 0x5C71},
        {"below the surrogates", "\xed\x9f\xbf", 0, 3, 0xD7FF},
        {"above the surrogates", "\xee\x80\x80", 0, 3, 0xE000},
        {"line separator", "\xe2\x80\xa8", 0, 3, 0x2028},
        {"three bytes, highest", "\xef\xbf\xbf", 0, 3, 0xFFFF},
        {"four bytes, lowest", "\xf0\x90\x80\x80", 0, 4, 0x10000},
        {"four bytes", "\xf0\x9f\x98\x80", 0, 4, 0x1F600},
        {"four bytes, highest", "\xf4\x8f\xbf\xbf", 0, 4, 0x10FFFF},
        {"in the middle of text", "ab\xc3\xa9z", 2, 2, 0xE9},
        {"overlong two bytes C0", "\xc0\xaf", 0, 0, 0},
        {"overlong two bytes C1", "\xc1\xbf", 0, 0, 0},
        {"overlong three bytes", "\xe0\x9f\xbf", 0, 0, 0},
        {"overlong four bytes", "\xf0\x8f\xbf\xbf", 0, 0, 0},
        {"high surrogate", "\xed\xa0\x80", 0, 0, 0},
        {"low surrogate", "\xed\xbf\xbf", 0, 0, 0},
        {"above U+10FFFF", "\xf4\x90\x80\x80", 0, 0, 0},
        {"lead byte F5", "\xf5\x80\x80\x80", 0, 0, 0},
        {"byte FF", "\xff", 0, 0, 0},
        {"two bytes cut short", "\xc3", 0, 0, 0},
        {"three bytes cut short", "\xe5\xb1", 0, 0, 0},
        {"four bytes cut short", "\xf0\x9f\x98", 0, 0, 0},
        {"inside a character", "\xe5\xb1\xb1", 1, 0, 0},
        {"stray continuation byte", "\x80", 0, 0, 0},
        {"continuation byte after a character", "\xc3\xa9\xa9", 2, 0, 0},
        {"second byte not a continuation", "\xc3" "a", 0, 0, 0},
        {"third byte not a continuation", "\xe5\xb1" "a", 0, 0, 0},
        {"fourth byte not a continuation", "\xf0\x9f\x98\xc3", 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const encoding::Utf8Char got = encoding::DecodeUtf8(c.text, c.at);
        EXPECT_EQ(got.length, c.wantLength);
        EXPECT_EQ(static_cast<std::uint32_t>(got.code), static_cast<std::uint32_t>(c.wantCode));
    }
}

// Every valid code point survives encoding and decoding; every byte string
// of up to four bytes that decodes also encodes back to itself, which rules
// out a second form for any character.
TEST(Utf8, EncodesWhatItDecodes) {
    // Goes through the whole range, so every branch of the encoder and each change of length, such
    // as 0x7F to 0x80, is crossed.
    for (char32_t code = 0; code <= 0x10FFFF; ++code) {
        // The encoder would write three bytes for a surrogate, but the decoder refuses them with
        // length 0.
        if (code >= 0xD800 && code <= 0xDFFF) continue;
        std::string text;
        encoding::AppendUtf8(text, code);
        const encoding::Utf8Char got = encoding::DecodeUtf8(text, 0);
        // ASSERT ends the test at the first mismatch; with EXPECT a broken encoder could report
        // over a million.
        ASSERT_EQ(got.length, text.size()) << std::hex << static_cast<std::uint32_t>(code);
        ASSERT_EQ(static_cast<std::uint32_t>(got.code), static_cast<std::uint32_t>(code));
    }
    // Lead and second byte are enough to vary, as the decoder's special limits apply to the second
    // byte alone. Later bytes need only be continuation bytes, and 0x80 is one.
    for (unsigned lead = 0x80; lead <= 0xFF; ++lead) {
        for (unsigned second = 0; second <= 0xFF; ++second) {
            const std::string text = {static_cast<char>(lead), static_cast<char>(second), '\x80', '\x80'};
            const encoding::Utf8Char got = encoding::DecodeUtf8(text, 0);
            // Refused sequences have no character to encode back.
            if (got.length == 0) continue;
            std::string again;
            encoding::AppendUtf8(again, got.code);
            // A shorter character leaves some of the four bytes unread, so only the decoded part
            // is compared. An overlong form let through would fail here: C0 80 read as U+0000
            // would encode back to a single byte.
            ASSERT_EQ(again, text.substr(0, got.length)) << std::hex << lead << ' ' << second;
        }
    }
}

// Text of one-byte characters counts the same as its size; the others do not. The last row has two
// three-byte characters, a space and one four-byte character: eleven bytes, four characters.
TEST(Utf8, CountsCharacters) {
    EXPECT_EQ(encoding::CountUtf8Characters(""), 0u);
    EXPECT_EQ(encoding::CountUtf8Characters("--name value"), 12u);
    EXPECT_EQ(encoding::CountUtf8Characters("Größe"), 5u);
    EXPECT_EQ(encoding::CountUtf8Characters("山田 \xf0\x9f\x98\x80"), 4u);
}

}  // namespace
