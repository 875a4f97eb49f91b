#include "sdk/common/encoding/jwt.h"

#include <gtest/gtest.h>

namespace {

// {"a":1} in base64url without padding.
constexpr std::string_view Payload = "eyJhIjoxfQ";

TEST(StoredTokenPayload, TakesTheSecondSegmentOfTheSecondWord) {
    struct Case {
        std::string stored;
        std::optional<std::string> payload;
    };
    const std::string jwt = "h." + std::string(Payload) + ".s";
    const Case cases[] = {
        {"Bearer " + jwt, R"({"a":1})"},
        {"bearer " + jwt + " trailing words", R"({"a":1})"},
        {"Bearer " + jwt + ".extra", R"({"a":1})"},  // more than three segments still has a payload
        {jwt, std::nullopt},                          // no type word
        {"Bearer h." + std::string(Payload), std::nullopt},
        {"Bearer h.not*base64.s", std::nullopt},
        {"Bearer  " + jwt, std::nullopt},  // two spaces: the second word is empty
        {"", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(encoding::StoredTokenPayload(c.stored), c.payload) << c.stored;
}

TEST(JWTSegments, SplitsAtEveryDot) {
    EXPECT_EQ(encoding::JWTSegments("a.b.c"), (std::vector<std::string_view>{"a", "b", "c"}));
    EXPECT_EQ(encoding::JWTSegments("a..").size(), 3u);
    EXPECT_EQ(encoding::JWTSegments("abc").size(), 1u);
}

}  // namespace
