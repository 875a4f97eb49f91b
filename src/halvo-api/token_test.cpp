/*
 * Checks token decoding and the expiry rule with tokens built on the spot. A helper encodes header
 * and claims into a three-part token, which the tests pass to the two decoding functions. Expired
 * instead gets claims filled in by hand and a fixed time, so no result depends on the machine's
 * clock.
 */
#include "halvo-api/token.h"

#include <gtest/gtest.h>

#include "sdk/common/encoding/base64.h"

namespace {

// The third segment is a constant, since decoding counts it but reads only the first two.
std::string token(std::string_view header, std::string_view claims) {
    return encoding::Base64URLEncode(header) + "." + encoding::Base64URLEncode(claims) + ".c2ln";
}

const std::string Header = R"({"alg":"RS256","typ":"JWT"})";

TEST(Token, Decoding) {
    const std::string valid = token(Header, R"({"exp":100,"iat":50,"sub":"u"})");
    struct Case {
        const char* name;
        std::string text;
        const char* error;  // empty for success
        std::int64_t exp;
    };
    // The failures follow the decoder's steps: there must be three segments, then a header that
    // decodes to a JSON object, then claims that are valid JSON. Valid JSON that does not fit
    // still succeeds: "soon" leaves ExpiresAt at 0, and so does [1]. "BEARER " is not one of the
    // two prefixes removed, so it stays in the header segment and spoils it.
    const Case cases[] = {
        {"bare", valid, "", 100},
        {"Bearer prefix", "Bearer " + valid, "", 100},
        {"bearer prefix", "bearer " + valid, "", 100},
        {"capital prefix kept", "BEARER " + valid, "token malformed", 0},
        {"two segments", "a.b", "token malformed", 0},
        {"four segments", valid + ".x", "token malformed", 0},
        {"empty", "", "token malformed", 0},
        {"header not base64", "*." + valid.substr(valid.find('.') + 1), "token malformed", 0},
        {"header not an object", token("[1]", "{}"), "token malformed", 0},
        {"claims not JSON", token(Header, "{"), "cannot parse token", 0},
        {"claim of wrong type absent", token(Header, R"({"exp":"soon","iat":5,"aud":["a","b"]})"), "", 0},
        {"claims not an object", token(Header, "[1]"), "", 0},
        {"padded segments", encoding::Base64Encode(R"({"a":1})") + "." + encoding::Base64Encode(R"({"exp":77})") + ".s",
         "", 77},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto claims = api::parseJWTToken(c.text);
        // An empty expected error has the terminating zero as its first character, which selects
        // the success branch.
        if (*c.error) {
            ASSERT_FALSE(claims);
            EXPECT_EQ(claims.error().message, c.error);
        } else {
            ASSERT_TRUE(claims) << claims.error().message;
            EXPECT_EQ(claims->ExpiresAt, c.exp);
        }
    }
}

TEST(Token, UAAClaimsCarryStandardOnes) {
    // The field list of UAAClaims names the inherited claims again, so exp and nbf reach the base
    // members in the same decode that fills the nested account.
    auto claims = api::ParseAndVerifySignature(
        "Bearer " + token(Header, R"({"user_id":"u1","email":"e@x","account":{"bss":"b"},"exp":9,"nbf":3})"));
    ASSERT_TRUE(claims);
    EXPECT_EQ(claims->UserID, "u1");
    EXPECT_EQ(claims->Account.BSS, "b");
    EXPECT_EQ(claims->ExpiresAt, 9);
    EXPECT_EQ(claims->NotBefore, 3);
}

TEST(Token, Validity) {
    const std::int64_t now = 1'700'000'000;
    struct Case {
        const char* name;
        api::StandardClaims claims;
        bool expired;
    };
    // The comparison is a strict less-than, and 0 means no expiry: exp equal to now gives false,
    // now - 1 gives true, and absent claims give false.
    const Case cases[] = {
        {"no claims", {}, false},
        {"exp now is valid", {.ExpiresAt = now}, false},
        {"exp one second ago", {.ExpiresAt = now - 1}, true},
        // Clock skew: a token service whose clock runs ahead issues tokens
        // from the future; only the expiry counts.
        {"iat seconds ahead", {.ExpiresAt = now + 3600, .IssuedAt = now + 10}, false},
        {"iat a minute ahead", {.ExpiresAt = now + 3600, .IssuedAt = now + 60}, false},
        {"iat now", {.IssuedAt = now}, false},
        {"nbf ahead", {.NotBefore = now + 1}, false},
        {"nbf and iat hours ahead", {.ExpiresAt = now + 7200, .IssuedAt = now + 3600, .NotBefore = now + 3600}, false},
        {"iat ahead but exp passed", {.ExpiresAt = now - 1, .IssuedAt = now + 60}, true},
        {"nbf passed", {.ExpiresAt = now + 1, .IssuedAt = now - 1, .NotBefore = now - 1}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(api::Expired(c.claims, now), c.expired);
    }
}

}  // namespace
