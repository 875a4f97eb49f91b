/*
 * Checks how LocaleTag shortens settings, from a table of inputs and expected tags.
 */
#include "sdk/common/platform/locale.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(LocaleTag, RemovesEncodingAndModifier) {
    struct Case {
        const char* setting;
        const char* want;
    };
    // "de_DE.ISO-8859-15@euro" has both suffixes and must be cut at the earlier one; "C.UTF-8"
    // must lose its encoding before it is recognised as "C".
    const Case cases[] = {
        {"de_DE", "de_DE"},
        {"de_DE.UTF-8", "de_DE"},
        {"de_DE@euro", "de_DE"},
        {"de_DE.ISO-8859-15@euro", "de_DE"},
        {"sr_RS@latin", "sr_RS"},
        {"en", "en"},
        {"C", ""},
        {"C.UTF-8", ""},
        {"POSIX", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        EXPECT_EQ(LocaleTag(c.setting), c.want);
    }
}

}  // namespace
}  // namespace platform
