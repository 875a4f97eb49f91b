/*
 * Checks that account claims are read from a stored token and that malformed input yields empty
 * identifiers instead of an error.
 */
#include "sdk/nubira/configuration/core_config/iam_token.h"

#include <gtest/gtest.h>

#include "sdk/common/encoding/base64.h"

namespace {

// Only the payload varies. The other two segments can be fixed text because the signature is not
// verified.
std::string bearer(const std::string& payload) {
    return "Bearer eyJhbGciOiJSUzI1NiJ9." + encoding::Base64URLEncode(payload) + ".c2ln";
}

TEST(IAMTokenInfo, ReadsTheAccountClaims) {
    // The "???" and ">>>" put "_" and "-" into the base64url text.
    const std::string specials = R"({"account":{"bss":"acct???","ims":">>>1"},"iam_id":"x"})";
    // Guards the test data: without both characters, the case would not exercise the URL-safe
    // alphabet.
    ASSERT_NE(encoding::Base64URLEncode(specials).find('-'), std::string::npos);
    ASSERT_NE(encoding::Base64URLEncode(specials).find('_'), std::string::npos);
    struct Case {
        const char* name;
        std::string token;
        std::string account, ims;
    };
    // The "Bearer " prefix and three segments are both required. "abcde" fails because five
    // characters leave one over after a group of four, too few bits for a byte. In the last case
    // "ims" is valid, yet the number in "bss" empties it too.
    const Case cases[] = {
        {"both", bearer(R"({"account":{"bss":"a1","ims":"123"}})"), "a1", "123"},
        {"minus and underscore", bearer(specials), "acct???", ">>>1"},
        {"case-insensitive members", bearer(R"({"Account":{"BSS":"a2"}})"), "a2", ""},
        {"padded payload", "Bearer x." + encoding::Base64Encode(R"({"account":{"bss":"p"}})") + ".y", "p", ""},
        {"no account", bearer(R"({"sub":"me"})"), "", ""},
        {"empty", "", "", ""},
        {"bare jwt", "x." + encoding::Base64URLEncode(R"({"account":{"bss":"a1"}})") + ".y", "", ""},
        {"two segments", "Bearer x." + encoding::Base64URLEncode(R"({"account":{"bss":"a1"}})"), "", ""},
        {"bad base64", "Bearer x.a*b.y", "", ""},
        {"impossible length", "Bearer x.abcde.y", "", ""},
        {"not json", bearer("{\"account\":"), "", ""},
        {"not an object", bearer("\"text\""), "", ""},
        {"wrong type empties all", bearer(R"({"account":{"ims":"1","bss":42}})"), "", ""},
    };
    for (const Case& c : cases) {
        // Names the failing row in the output.
        SCOPED_TRACE(c.name);
        const core_config::IAMTokenInfo info = core_config::NewIAMTokenInfo(c.token);
        EXPECT_EQ(info.Accounts.AccountID, c.account);
        EXPECT_EQ(info.Accounts.IMSAccountID, c.ims);
    }
}

}  // namespace
