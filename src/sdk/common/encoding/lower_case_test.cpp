/*
 * Compares lowered text with the expected bytes, including the characters just outside A to Z and
 * a to z, which must not change. The NUL row gives its length explicitly, or both strings would
 * end after one letter.
 */
#include "sdk/common/encoding/lower_case.h"

#include <gtest/gtest.h>

namespace {

TEST(LowerCase, LowersOnlyAsciiLetters) {
    struct Case {
        const char* name;
        std::string text;
        std::string want;
    };
    const Case cases[] = {
        {"letters", "en-US", "en-us"},
        {"all cases", "TRUE True true", "true true true"},
        {"around the alphabet", "@AZ[`az{", "@az[`az{"},
        {"empty", "", ""},
        {"UTF-8 kept byte for byte", "\xc3\x84X\xc3\xa9", "\xc3\x84x\xc3\xa9"},
        {"a NUL inside", std::string("A\0B", 3), std::string("a\0b", 3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(encoding::LowerCase(c.text), c.want);
    }
}

}  // namespace
