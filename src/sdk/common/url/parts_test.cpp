/*
 * Checks the four functions on one table, so that each URL shows how its scheme, authority, host
 * and origin relate.
 */
#include "sdk/common/url/parts.h"

#include <gtest/gtest.h>

namespace {

TEST(URLParts, SchemeAuthorityHostAndOriginAsWritten) {
    struct Case {
        const char* url;
        const char* scheme;
        const char* authority;
        const char* host;
        const char* origin;
    };
    // Letter case is folded in the scheme and origin but kept in the authority and host. The last
    // two rows fix what incomplete input gives: an empty authority still gets a port in its
    // origin, and text without "://" gives "://:80", since an empty scheme is not "https".
    const Case cases[] = {
        {"https://api.localhost:8443/v1?x=1", "https", "api.localhost:8443", "api.localhost", "https://api.localhost:8443"},
        {"HTTP://User:pw@Api.Localhost/a", "http", "Api.Localhost", "Api.Localhost", "http://api.localhost:80"},
        {"https://a@b@host.example#frag", "https", "host.example", "host.example", "https://host.example:443"},
        {"http://host?x=/y", "http", "host", "host", "http://host:80"},
        {"http://[::1]:8080/p", "http", "[::1]:8080", "::1", "http://[::1]:8080"},
        {"https://[::1]/p", "https", "[::1]", "::1", "https://[::1]:443"},
        {"http://127.0.0.1:1/%zz bad", "http", "127.0.0.1:1", "127.0.0.1", "http://127.0.0.1:1"},
        {"http:///path", "http", "", "", "http://:80"},
        {"/relative/path", "", "", "", "://:80"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(url::SchemeOf(c.url), c.scheme);
        EXPECT_EQ(url::AuthorityOf(c.url), c.authority);
        EXPECT_EQ(url::HostOf(c.url), c.host);
        EXPECT_EQ(url::OriginOf(c.url), c.origin);
    }
}

}  // namespace
