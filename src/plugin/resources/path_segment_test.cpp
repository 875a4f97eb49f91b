/*
 * Compares encoded values with a table of expected results.
 */
#include "plugin/resources/path_segment.h"

#include <gtest/gtest.h>

namespace {

TEST(EscapePathSegment, KeepsOrdinaryNamesAndEncodesEverythingElse) {
    struct Case {
        const char* value;
        const char* want;
    };
    // "..." stays as it is because only one or two dots form a dot segment. The two-byte UTF-8
    // character shows that bytes, not characters, are encoded.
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
        EXPECT_EQ(resources::EscapePathSegment(c.value), c.want);
    }
}

}  // namespace
