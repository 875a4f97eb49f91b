/*
 * Checks Widen and Narrow in both directions on valid text, then each on invalid text, where the
 * number of replacement characters matters as much as their presence.
 */
#include "sdk/common/platform/wide_text_win32.h"

#include <gtest/gtest.h>

namespace {

TEST(WideText, ConvertsBetweenUtf8AndUtf16) {
    struct Case {
        const char* name;
        std::string utf8;
        std::wstring utf16;
    };
    // U+1F600 shows the surrogate arithmetic: less 0x10000 it is 0xF600, whose upper bits 0x3D
    // give 0xD83D and lower ten bits 0x200 give 0xDE00.
    const Case cases[] = {
        {"empty", "", L""},
        {"ASCII", "C:\\Users\\nb", L"C:\\Users\\nb"},
        {"German", "C:\\Users\\J\xc3\xbcrgen", L"C:\\Users\\J\u00fcrgen"},
        {"Japanese", "\xe5\xb1\xb1\xe7\x94\xb0", L"\u5c71\u7530"},
        {"outside the basic plane", "\xf0\x9f\x98\x80", std::wstring{wchar_t(0xD83D), wchar_t(0xDE00)}},
        {"highest code point", "\xf4\x8f\xbf\xbf", std::wstring{wchar_t(0xDBFF), wchar_t(0xDFFF)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(platform::Widen(c.utf8), c.utf16);
        EXPECT_EQ(platform::Narrow(c.utf16), c.utf8);
    }
}

// Invalid text is replaced as the JSON reader replaces it: each invalid
// byte, each unpaired surrogate becomes U+FFFD.
TEST(WideText, ReplacesInvalidText) {
    EXPECT_EQ(platform::Widen("a\xc0\xaf" "b"), L"a\ufffd\ufffdb");
    // A surrogate encoded in UTF-8 is invalid as a whole, so its three bytes give three
    // replacements.
    EXPECT_EQ(platform::Widen("\xed\xa0\x80"), L"\ufffd\ufffd\ufffd");
    EXPECT_EQ(platform::Widen("\xe5\xb1"), L"\ufffd\ufffd");
    EXPECT_EQ(platform::Narrow(std::wstring{L'a', wchar_t(0xD83D), L'b'}), "a\xef\xbf\xbd" "b");
    // Both halves are present but in the wrong order, so they must not be joined.
    EXPECT_EQ(platform::Narrow(std::wstring{wchar_t(0xDE00), wchar_t(0xD83D)}), "\xef\xbf\xbd\xef\xbf\xbd");
}

}  // namespace
