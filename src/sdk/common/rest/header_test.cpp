/*
 * Checks name canonicalisation against a table of spellings, then runs one Header through a
 * sequence of calls whose later expectations depend on the earlier ones.
 */
#include "sdk/common/rest/header.h"

#include <gtest/gtest.h>

namespace {

TEST(CanonicalHeaderKey, Forms) {
    struct Case {
        const char* in;
        const char* want;
    };
    const Case cases[] = {
        {"x-auth-uaa-token", "X-Auth-Uaa-Token"},
        {"X-Auth-UAA-Token", "X-Auth-Uaa-Token"},
        {"CONTENT-TYPE", "Content-Type"},
        {"accept", "Accept"},
        {"x--y", "X--Y"},
        {"-a", "-A"},
        {"x_auth_token", "X_auth_token"},
        {"www-Authenticate9-x", "Www-Authenticate9-X"},
        {"bad header", "bad header"},  // a space cannot appear in a name: unchanged
        {"bad:name", "bad:name"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(rest::CanonicalHeaderKey(c.in), c.want);
    }
}

TEST(Header, SetReplacesAddAppendsAndOrderIsKept) {
    rest::Header h;
    h.Set("x-auth-refresh-token", "first");
    h.Add("accept", "a");
    // Finds the entry made by the first Set under its canonical name and replaces the value in
    // place, so this header stays ahead of Accept.
    h.Set("X-Auth-Refresh-Token", "second");
    h.Add("ACCEPT", "b");
    // An empty value still creates an entry, which makes Has true and brings the size to 3.
    h.Set("Empty", "");

    ASSERT_EQ(h.size(), 3u);
    auto it = h.begin();
    EXPECT_EQ(it->first, "X-Auth-Refresh-Token");
    EXPECT_EQ(it->second, std::vector<std::string>{"second"});
    ++it;
    EXPECT_EQ(it->first, "Accept");
    EXPECT_EQ(it->second, (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(h.Has("empty"));
    EXPECT_EQ(h.Get("accept"), "a");
    EXPECT_EQ(h.Get("missing"), "");
    EXPECT_EQ(h.Values("missing"), nullptr);

    h.Del("accept");
    EXPECT_FALSE(h.Has("Accept"));
    // X-Auth-Refresh-Token and Empty remain.
    EXPECT_EQ(h.size(), 2u);
}

}  // namespace
