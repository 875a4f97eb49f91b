/*
 * Checks the finished token requests without a server, by reading method, header and form fields
 * from the request object. The cases pair the field sets of IAM and UAA with password, passcode
 * and refresh grants.
 */
#include "sdk/nubira/authentication/token_request.h"

#include <gtest/gtest.h>

namespace {

using authentication::NewTokenRequest;

TEST(TokenRequest, PostsTheServiceFieldsAndTheGrantWithBasicCredentials) {
    const rest::Values iam{{"response_type", {"cloud_iam,uaa"}}, {"uaa_client_id", {"cf"}}, {"uaa_client_secret", {""}}};
    // An empty scope has to show up in the form as "scope=", not vanish.
    const rest::Values uaa{{"scope", {""}}};
    struct Case {
        const char* name;
        rest::Request request;
        std::string authorization;
        std::string form;
    };
    // The expected forms are sorted by name, so username ends up after the IAM fields although the
    // grant also holds password. Y2Y6 is the encoding of "cf:", the client with an empty secret.
    const Case cases[] = {
        {"IAM password", NewTokenRequest("http://iam.localhost/oidc/token", "nb", "nb", iam,
                                         authentication::PasswordGrant("me@example.com", "p a&ss")),
         "Basic bmI6bmI=",
         "grant_type=password&password=p+a%26ss&response_type=cloud_iam%2Cuaa&uaa_client_id=cf&uaa_client_secret="
         "&username=me%40example.com"},
        {"UAA passcode", NewTokenRequest("http://uaa.localhost/oauth/token", "cf", "", uaa,
                                         authentication::PasscodeGrant("9876")),
         "Basic Y2Y6", "grant_type=password&passcode=9876&scope="},
        {"UAA refresh", NewTokenRequest("http://uaa.localhost/oauth/token", "cf", "", uaa,
                                        authentication::RefreshGrant("old")),
         "Basic Y2Y6", "grant_type=refresh_token&refresh_token=old&scope="},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.request.Method(), "POST");
        EXPECT_EQ(c.request.Header().Get("Authorization"), c.authorization);
        // Encoding the parameters here also checks the escapes: "p a&ss" becomes p+a%26ss and the
        // @ becomes %40.
        EXPECT_EQ(rest::EncodeValues(c.request.FormParams()), c.form);
    }
}

}  // namespace
