/*
 * Checks SplitPathList with lists built from the running system's own separator, so one table
 * holds for both ':' and ';'.
 */
#include "sdk/common/platform/path_list.h"

#include <gtest/gtest.h>

namespace {

TEST(SplitPathList, KeepsTheNonEmptyEntriesInOrder) {
    const std::string s(1, platform::PathListSeparator());
    struct Case {
        std::string list;
        std::vector<std::string> want;
    };
    // Separators at the start, at the end or doubled add no empty entries.
    const Case cases[] = {
        {"", {}},
        {s, {}},
        {"a", {"a"}},
        {"a" + s + "b", {"a", "b"}},
        {s + s + "first" + s + s + "second" + s, {"first", "second"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        EXPECT_EQ(platform::SplitPathList(c.list), c.want);
    }
}

}  // namespace
