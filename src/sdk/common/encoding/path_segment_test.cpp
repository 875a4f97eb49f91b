/*
 * Checks the two escapes against tables of values and exact results. The URL table covers path
 * separators, dot segments, other reserved characters and UTF-8 bytes; the file name table varies
 * the unsafe set as well as the name.
 */
#include "sdk/common/encoding/path_segment.h"

#include <gtest/gtest.h>

namespace {

TEST(EscapePathSegment, KeepsOrdinaryNamesAndEncodesEverythingElse) {
    struct Case {
        const char* value;
        const char* want;
    };
    // Only a value that is wholly "." or ".." has its dots encoded. In "../x" the slash becomes
    // %2F, so the dots no longer form a segment of their own, and "..." is an ordinary name.
    const Case cases[] = {
        {"mycluster-1.a_b~", "mycluster-1.a_b~"},
        {"a/b", "a%2Fb"},
        {"../x", "..%2Fx"},
        {"..", "%2E%2E"},
        {".", "%2E"},
        {"...", "..."},
        {"a b?c#d%e", "a%20b%3Fc%23d%25e"},
        {"a\\b", "a%5Cb"},
        {"\xC3\xA9", "%C3%A9"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(encoding::EscapePathSegment(c.value), c.want);
    }
}

TEST(EscapeFileName, WritesOnlyTheUnsafeCharactersAnotherWay) {
    struct Case {
        const char* name;
        const char* unsafe;
        const char* want;
    };
    const Case cases[] = {
        // Linux: KUBECONFIG's list splits at ':'.
        {"a:b", ":", "a_3Ab"},
        {"::", ":", "_3A_3A"},
        {"a;b%PATH%", ":", "a;b%PATH%"},
        // Windows: the list splits at ';', and cmd.exe expands "%PATH%".
        {"a;b", ";%", "a_3Bb"},
        {"100%PATH%", ";%", "100_25PATH_25"},
        {"a:b", ";%", "a:b"},
        // Everything else stays, escapes of other kinds included.
        {"mycluster-1.a_b~", ";%", "mycluster-1.a_b~"},
        {"a_3Ab", ":", "a_3Ab"},
        {"j\xC3\xBCrgen", ":", "j\xC3\xBCrgen"},
        {"", ":", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(encoding::EscapeFileName(c.name, c.unsafe), c.want);
    }
}

}  // namespace
