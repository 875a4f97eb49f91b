#include "sdk/common/platform/paths.h"

#include <gtest/gtest.h>

namespace {

TEST(JoinPath, JoinsAndCleans) {
    struct Case {
        std::initializer_list<std::string_view> parts;
        const char* want;
    };
    const Case cases[] = {
        {{"/home/u", ".nubira"}, "/home/u/.nubira"},
        {{"/home/u/", ".nubira"}, "/home/u/.nubira"},
        {{"/home//u/./x/..", ".nubira", "config.json"}, "/home/u/.nubira/config.json"},
        {{"", ".nubira"}, ".nubira"},
        {{"a", "/b/"}, "a/b"},
        {{"", ""}, ""},
        {{"/"}, "/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.want);
        EXPECT_EQ(platform::joinPath(c.parts), c.want);
    }
}

}  // namespace
