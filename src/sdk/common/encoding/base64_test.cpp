/*
 * Checks known encodings in both directions and which texts the decoders refuse.
 */
#include "sdk/common/encoding/base64.h"

#include <gtest/gtest.h>

namespace {

TEST(Base64, EncodesBothAlphabets) {
    EXPECT_EQ(encoding::Base64Encode("nb:nb"), "bmI6bmI=");
    EXPECT_EQ(encoding::Base64Encode("cf:"), "Y2Y6");
    // These bytes reach the indexes 62 and 63, the only places where the alphabets differ.
    EXPECT_EQ(encoding::Base64URLEncode("\xfb\xff"), "-_8");
}

TEST(Base64, DecodesUrlAlphabetWithOrWithoutPadding) {
    struct Case {
        const char* text;
        std::optional<std::string> want;
    };
    // A lone character holds too few bits for a byte, and "+/8=" belongs to the standard alphabet.
    const Case cases[] = {
        {"-_8", std::string("\xfb\xff")},
        {"-_8=", std::string("\xfb\xff")},
        {"eyJhIjoxfQ", std::string("{\"a\":1}")},
        {"", std::string()},
        {"a", std::nullopt},
        {"ab*c", std::nullopt},
        {"+/8=", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(encoding::Base64URLDecode(c.text), c.want);
    }
    EXPECT_EQ(encoding::Base64Decode("bmI6bmI="), std::string("nb:nb"));
    // Unlike the URL decoder, this one does not add missing padding.
    EXPECT_EQ(encoding::Base64Decode("bmI6bmI"), std::nullopt);
}

}  // namespace
