/*
 * Runs UAA logins and renewals against a local HTTP server, with an in-memory configuration that
 * starts with old tokens. The tests compare whole request bodies, the tokens stored after an
 * accepted answer, and the error text and unchanged UAA tokens after a refusal.
 */
#include "sdk/nubira/authentication/uaa_repository.h"

#include <gtest/gtest.h>

#include "support/memory_persistor.h"
#include "support/test_server.h"

namespace {

using testsupport::MemoryPersistor;
using testsupport::Reply;
using testsupport::TestServer;

class UAARepositoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        config_ = core_config::NewCoreConfigFromPersistor(std::make_shared<MemoryPersistor>(R"({"ConfigVersion": 3})"),
                                                          std::make_shared<MemoryPersistor>("{}"), nullptr);
        // UAA uses this endpoint as it stands and appends /oauth/token, so the server's own
        // address works without the host rewriting that IAM needs.
        config_->SetAuthenticationEndpoint(server_.URL());
        // Present so that a test can show a UAA renewal leaves the IAM token alone.
        config_->SetIAMToken("Bearer old-iam");
        config_->SetUAAToken("bearer old-uaa");
        config_->SetUAARefreshToken("old-uaa-refresh");
    }

    authentication::UAARepository repository() { return authentication::UAARepository(*config_, rest::Client{}); }

    TestServer server_;
    std::unique_ptr<core_config::ReadWriter> config_;
};

// The returned token, the stored token and the answer must agree: token_type bearer and
// access_token new-uaa give "bearer new-uaa".
TEST_F(UAARepositoryTest, RefreshSendsTheFormAndStoresTwoTokens) {
    server_.Route("POST", "/oauth/token",
                  Reply{200, R"({"access_token":"new-uaa","token_type":"bearer","refresh_token":"new-uaa-refresh"})",
                        "application/json", {}, {}});
    const auto token = repository().RefreshToken();
    ASSERT_TRUE(token) << token.error().message;
    EXPECT_EQ(*token, "bearer new-uaa");
    EXPECT_EQ(config_->UAAToken(), "bearer new-uaa");
    EXPECT_EQ(config_->UAARefreshToken(), "new-uaa-refresh");
    EXPECT_EQ(config_->IAMToken(), "Bearer old-iam");

    const auto got = server_.LastRequest();
    EXPECT_EQ(got.Header("Authorization"), "Basic Y2Y6");  // "cf:"
    // The body carries the refresh token from SetUp, although by now the configuration holds its
    // replacement.
    EXPECT_EQ(got.Body, "grant_type=refresh_token&refresh_token=old-uaa-refresh&scope=");
}

// The three logins share one route and one answer; only the posted bodies are of interest, so each
// is read straight after its call, before the next request takes its place.
TEST_F(UAARepositoryTest, LogInGrants) {
    server_.Route("POST", "/oauth/token",
                  Reply{200, R"({"access_token":"a","token_type":"bearer","refresh_token":"r"})", "application/json", {}, {}});
    ASSERT_TRUE(repository().AuthenticateAPIKey("key-1"));
    // The key travels as a password, with apikey as the user name. Fields are ordered by name,
    // which puts scope between password and username.
    EXPECT_EQ(server_.LastRequest().Body, "grant_type=password&password=key-1&scope=&username=apikey");
    ASSERT_TRUE(repository().AuthenticatePassword("me", "pw"));
    EXPECT_EQ(server_.LastRequest().Body, "grant_type=password&password=pw&scope=&username=me");
    ASSERT_TRUE(repository().AuthenticateSSO("9876"));
    EXPECT_EQ(server_.LastRequest().Body, "grant_type=password&passcode=9876&scope=");
}

// Each case renews with the stored refresh token and must leave both UAA tokens at their SetUp
// values, which also keeps the cases independent of each other.
TEST_F(UAARepositoryTest, FailuresStoreNothing) {
    struct Case {
        const char* name;
        Reply reply;
        const char* want;
    };
    // The empty JSON object appears twice on purpose: with status 500 it is a server error with
    // empty code and message, with 200 it gets as far as the missing access token. The plain text
    // answer is reported by the client, with the body in the message.
    const Case cases[] = {
        {"invalid token", Reply{401, R"({"error":"invalid-token","error_description":"expired"})", "application/json", {}, {}},
         "Invalid token: expired"},
        {"other code", Reply{401, R"({"error":"invalid_grant","error_description":"nope"})", "application/json", {}, {}},
         "Server error, Status code: 401; error code: invalid_grant, message: nope"},
        {"JSON without a code", Reply{500, "{}", "application/json", {}, {}},
         "Server error, Status code: 500; error code: , message: "},
        {"HTML", Reply{500, "oops", "text/plain", {}, {}}, "Error response from server. Status code: 500; message: oops"},
        {"no token", Reply{200, "{}", "application/json", {}, {}}, "the token service answered without an access token"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestServer server;
        server.Route("POST", "/oauth/token", c.reply);
        // The repository reads the endpoint when it sends, so the new address has to be set before
        // RefreshToken runs.
        config_->SetAuthenticationEndpoint(server.URL());
        const auto token = repository().RefreshToken();
        ASSERT_FALSE(token);
        EXPECT_EQ(token.error().message, c.want);
        EXPECT_EQ(config_->UAAToken(), "bearer old-uaa");
        EXPECT_EQ(config_->UAARefreshToken(), "old-uaa-refresh");
    }
}

}  // namespace
