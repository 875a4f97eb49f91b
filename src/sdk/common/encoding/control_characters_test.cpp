/*
 * Runs one table of inputs through both the copying and the in-place escape and expects the same
 * text from each, then escapes the expected text again. The table relies on the default mode,
 * which escapes line feeds. The second test passes the mode explicitly and compares keeping line
 * feeds with escaping them.
 */
#include "sdk/common/encoding/control_characters.h"

#include <gtest/gtest.h>

namespace {

using encoding::EscapeControlCharacters;
using encoding::LineFeeds;

TEST(ControlCharacters, EscapedAsUnicodeEscapes) {
    struct Case {
        const char* name;
        std::string text;
        std::string want;
    };
    // A hex escape in a literal takes in every hex digit after it, so the "2J" and "b" that follow
    // \x9b stand in literals of their own. The NUL row passes a length of 4, since the text would
    // otherwise end at the NUL.
    const Case cases[] = {
        {"plain text", "cluster-1", "cluster-1"},
        {"empty", "", ""},
        {"title and clear-screen sequences",
         "evil\x1b]0;owned\x07\x1b[2J", "evil\\u001b]0;owned\\u0007\\u001b[2J"},
        {"NUL and the last C0", std::string("a\0b\x1f", 4), "a\\u0000b\\u001f"},
        {"carriage return and line feed", "a\r\nb", "a\\u000d\\u000ab"},
        {"tab is kept", "a\tb", "a\tb"},
        {"DEL", "a\x7f", "a\\u007f"},
        {"C1 in UTF-8: CSI and the last one", "\xc2\x9b" "2J\xc2\x9f", "\\u009b2J\\u009f"},
        {"C1 first: U+0080", "\xc2\x80", "\\u0080"},
        {"U+00A0 and other two-byte characters stay", "\xc2\xa0\xc3\xa9", "\xc2\xa0\xc3\xa9"},
        {"three- and four-byte characters stay", "\xe4\xb8\xad\xf0\x9f\x98\x80", "\xe4\xb8\xad\xf0\x9f\x98\x80"},
        {"a lone C1 byte is invalid UTF-8 and stays", "a\x9b" "b", "a\x9b" "b"},
        {"a lead byte at the end stays", "a\xc2", "a\xc2"},
        {"other invalid bytes stay", "\xff\xfe\xc0\x80", "\xff\xfe\xc0\x80"},
        {"backslashes are not doubled", "a\\u001b", "a\\u001b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(EscapeControlCharacters(c.text), c.want);
        std::string inPlace = c.text;
        encoding::EscapeControlCharactersIn(inPlace);
        EXPECT_EQ(inPlace, c.want);
        // The result holds no control character, so a second pass keeps it.
        EXPECT_EQ(EscapeControlCharacters(c.want), c.want);
    }
}

TEST(ControlCharacters, LineFeedsCanBeKept) {
    // Keep spares only the line feed: of "\r\n" the carriage return is still escaped.
    EXPECT_EQ(EscapeControlCharacters("one\ntwo\r\n\x1b[K", LineFeeds::Keep), "one\ntwo\\u000d\n\\u001b[K");
    EXPECT_EQ(EscapeControlCharacters("one\ntwo", LineFeeds::Escape), "one\\u000atwo");
}

}  // namespace
