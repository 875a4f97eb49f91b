/*
 * Runs IAM logins and renewals against a local HTTP server and checks both the request sent and
 * the tokens stored afterwards. The endpoint test is a plain string table; the other tests share a
 * fixture whose in-memory configuration starts with known old tokens. An accepted answer must
 * replace them with the values of GoodAnswer. The failure tests point the configuration at a
 * refusing or unreachable service and compare the four stored tokens with their starting values.
 */
#include "sdk/nubira/authentication/iam_auth_repository.h"

#include <gtest/gtest.h>

#include "sdk/common/encoding/base64.h"
#include "support/memory_persistor.h"
#include "support/temp_home.h"
#include "support/raw_server.h"
#include "support/test_server.h"

namespace {

using testsupport::MemoryPersistor;
using testsupport::ScopedEnv;
using testsupport::Reply;
using testsupport::TestServer;

// Covers both sides of the label rule: a dotted http or https host gets iam as its first label,
// and other input keeps its text and gains just the path.
TEST(IAMTokenEndpoint, FirstLabelBecomesIam) {
    struct Case {
        const char* endpoint;
        const char* want;
    };
    const Case cases[] = {
        {"https://api.nubira.example", "https://iam.nubira.example/oidc/token"},
        {"http://api.localhost:8080", "http://iam.localhost:8080/oidc/token"},
        {"https://api.eu-de.stage1.nubira.example", "https://iam.eu-de.stage1.nubira.example/oidc/token"},
        {"https://localhost:8443", "https://localhost:8443/oidc/token"},  // no dot: unchanged
        {"ftp://api.nubira.example", "ftp://api.nubira.example/oidc/token"},
        {"", "/oidc/token"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.endpoint);
        EXPECT_EQ(authentication::IAMTokenEndpoint(c.endpoint), c.want);
    }
}

// A host configuration in memory, holding a known set of tokens, whose API
// endpoint leads to the test server through the "iam." name.
class IAMRepository : public ::testing::Test {
protected:
    void SetUp() override {
        config_ = core_config::NewCoreConfigFromPersistor(std::make_shared<MemoryPersistor>(R"({"ConfigVersion": 3})"),
                                                          std::make_shared<MemoryPersistor>("{}"), nullptr);
        config_->SetAPIEndpoint("http://api.localhost:" + std::to_string(server_.Port()));
        config_->SetIAMToken("Bearer old-iam");
        config_->SetIAMRefreshToken("old-iam-refresh");
        config_->SetUAAToken("bearer old-uaa");
        config_->SetUAARefreshToken("old-uaa-refresh");
    }

    // Compares with the values set in SetUp, so it can hold only where no earlier renewal in the
    // same test has succeeded.
    void expectTokensUnchanged() {
        EXPECT_EQ(config_->IAMToken(), "Bearer old-iam");
        EXPECT_EQ(config_->IAMRefreshToken(), "old-iam-refresh");
        EXPECT_EQ(config_->UAAToken(), "bearer old-uaa");
        EXPECT_EQ(config_->UAARefreshToken(), "old-uaa-refresh");
    }

    // The repository keeps a reference to the configuration, so tokens it stores stay visible
    // through config_ after a temporary repository is gone.
    authentication::IAMAuthRepository repository() { return authentication::IAMAuthRepository(*config_, rest::Client{}); }

    TestServer server_;
    std::unique_ptr<core_config::ReadWriter> config_;
    // Keeps the client secret independent of the environment the tests run in; with no value given
    // here, the refresh test expects the secret nb.
    ScopedEnv secret_{"PELORIN_IAM_CLIENT_SECRET", std::nullopt};
};

// Holds the five fields the token record names plus expires_in, which the record does not name and
// which must not make decoding fail.
constexpr const char* GoodAnswer =
    R"({"access_token":"new-iam","refresh_token":"new-iam-refresh","uaa_token":"new-uaa","uaa_refresh_token":"new-uaa-refresh","token_type":"Bearer","expires_in":3600})";

// Follows one renewal from the stored refresh token to the four new values, then looks at the
// request that produced them.
TEST_F(IAMRepository, RefreshSendsTheFormAndStoresFourTokens) {
    server_.Route("POST", "/oidc/token", Reply{200, GoodAnswer, "application/json", {}, {}});
    const auto token = repository().RefreshToken();
    ASSERT_TRUE(token) << token.error().message;
    EXPECT_EQ(*token, "Bearer new-iam");
    EXPECT_EQ(config_->IAMToken(), "Bearer new-iam");
    EXPECT_EQ(config_->IAMRefreshToken(), "new-iam-refresh");
    // The prefix comes from the answer's token_type, so the lower-case bearer of the old UAA token
    // is not kept.
    EXPECT_EQ(config_->UAAToken(), "Bearer new-uaa");
    EXPECT_EQ(config_->UAARefreshToken(), "new-uaa-refresh");

    const auto got = server_.LastRequest();
    // The first nb is the client name fixed in the repository, the second the client secret from
    // the deployment settings.
    EXPECT_EQ(got.Header("Authorization"), "Basic " + encoding::Base64Encode("nb:nb"));
    EXPECT_EQ(got.Header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(got.Header("Accept"), "application/json");
    // The expected body is ordered by field name, not by the order in which fields were added. The
    // comma in cloud_iam,uaa is escaped as %2C, and the empty client secret still appears as a
    // field.
    EXPECT_EQ(got.Body,
              "grant_type=refresh_token&refresh_token=old-iam-refresh&response_type=cloud_iam%2Cuaa"
              "&uaa_client_id=cf&uaa_client_secret=");
}

TEST_F(IAMRepository, ClientSecretComesFromTheDeploymentSetting) {
    // This inner setting takes over from the fixture's for the length of the test, which changes
    // the credentials from nb:nb to nb:xy.
    ScopedEnv secret("PELORIN_IAM_CLIENT_SECRET", "xy");
    server_.Route("POST", "/oidc/token", Reply{200, GoodAnswer, "application/json", {}, {}});
    ASSERT_TRUE(repository().RefreshToken());
    EXPECT_EQ(server_.LastRequest().Header("Authorization"), "Basic " + encoding::Base64Encode("nb:xy"));
}

// Runs each way of obtaining a token and checks the fields that distinguish its grant, plus
// response_type, which getToken adds whatever the grant.
TEST_F(IAMRepository, GrantFields) {
    struct Case {
        const char* name;
        std::function<Status(authentication::IAMAuthRepository&)> call;
        std::vector<std::pair<std::string, std::string>> fields;
    };
    // The refresh comes first, while the stored refresh token is the old one.
    const Case cases[] = {
        {"refresh with accounts",
         [](auto& r) {
             // This method returns the token itself, so its result is reduced to a Status to fit
             // the table's common signature.
             auto token = r.RefreshTokenWithUpdatedAccounts("bss-1", "ims-1");
             return token ? Status() : std::unexpected(token.error());
         },
         {{"grant_type", "refresh_token"}, {"refresh_token", "old-iam-refresh"}, {"bss_account", "bss-1"}, {"ims_account", "ims-1"}}},
        {"api key", [](auto& r) { return r.AuthenticateAPIKey("key-1"); },
         {{"grant_type", "urn:korvane:params:oauth:grant-type:apikey"}, {"apikey", "key-1"}}},
        {"password", [](auto& r) { return r.AuthenticatePassword("me@example.com", "p a&ss"); },
         {{"grant_type", "password"}, {"username", "me@example.com"}, {"password", "p a&ss"}}},
        {"passcode", [](auto& r) { return r.AuthenticateSSO("123456"); },
         {{"grant_type", "password"}, {"passcode", "123456"}}},
    };
    server_.Route("POST", "/oidc/token", Reply{200, GoodAnswer, "application/json", {}, {}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto repo = repository();
        ASSERT_TRUE(c.call(repo));
        const auto got = server_.LastRequest();
        // Values are compared in decoded form: the space and ampersand in "p a&ss" must survive
        // the form encoding.
        for (const auto& [name, value] : c.fields) EXPECT_EQ(got.FormField(name), value) << name;
        EXPECT_EQ(got.FormField("response_type"), "cloud_iam,uaa");
        EXPECT_EQ(config_->IAMToken(), "Bearer new-iam");
    }
}

// Takes a renewal through the ways an answer can be unusable. For each it checks the message and
// that the stored tokens are untouched.
TEST_F(IAMRepository, FailuresStoreNothingAndRevealNoSecret) {
    struct Case {
        const char* name;
        Reply reply;
        const char* want;  // exact text, or a prefix when it ends with '*'
    };
    // The cases stop at different steps. An error code or a bare 503 is refused by
    // CheckTokenAnswer, with an empty code in the message for the latter; the HTML 502, the empty
    // body and the wrongly shaped JSON end in an error reported by the client; a 200 without
    // access_token passes the status check and fails on the empty token.
    const Case cases[] = {
        {"invalid token", Reply{400, R"({"errorCode":"NBNIM0407E","errorDetails":"The refresh token is expired"})", "application/json", {}, {}},
         "Invalid token: The refresh token is expired"},
        {"other code", Reply{400, R"({"errorCode":"NBNIM0101E","errorDetails":"Bad grant"})", "application/json", {}, {}},
         "Server error, Status code: 400; error code: NBNIM0101E, message: Bad grant"},
        {"JSON without a code", Reply{503, R"({"incidentID":"x"})", "application/json", {}, {}},
         "Server error, Status code: 503; error code: , message: "},
        {"HTML error", Reply{502, "<html>bad gateway</html>", "text/html", {}, {}},
         "Error response from server. Status code: 502; message: <html>bad gateway</html>"},
        {"empty success", Reply{200, "", "application/json", {}, {}}, "empty response body"},
        {"success that is not JSON", Reply{200, "<html>", "text/html", {}, {}}, "*"},
        {"success of the wrong shape", Reply{200, R"({"access_token":7})", "application/json", {}, {}},
         "json: cannot unmarshal number 7 into field \"access_token\" of type string"},
        {"success without a token", Reply{200, R"({"token_type":"Bearer"})", "application/json", {}, {}},
         "the token service answered without an access token"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestServer server;
        server.Route("POST", "/oidc/token", c.reply);
        // The configuration is shared by the cases, so it has to be pointed at the new server
        // before the repository derives its endpoint.
        config_->SetAPIEndpoint("http://api.localhost:" + std::to_string(server.Port()));
        const auto token = repository().RefreshToken();
        ASSERT_FALSE(token);
        // A want of "*" accepts whatever message the failed decoding gives; the other texts are
        // compared whole.
        if (std::string want = c.want; want != "*") {
            EXPECT_EQ(token.error().message, want);
        }
        // Searching for old-iam also finds old-iam-refresh, since the shorter text is part of the
        // longer, and the same goes for the UAA pair.
        for (const char* secret : {"old-iam", "old-uaa", "Basic", "bm46bm"}) {
            EXPECT_EQ(token.error().message.find(secret), std::string::npos) << secret;
        }
        expectTokensUnchanged();
    }
}

TEST_F(IAMRepository, UnreachableServiceStoresNothing) {
    // The server lives only inside the lambda, so the port it returns was valid a moment ago and
    // should now have no listener.
    const int port = [] {
        testsupport::RawServer gone("");
        return gone.Port();
    }();
    config_->SetAPIEndpoint("http://api.localhost:" + std::to_string(port));
    const auto token = repository().RefreshToken();
    ASSERT_FALSE(token);
    EXPECT_EQ(token.error().message.find("old-iam-refresh"), std::string::npos);
    expectTokensUnchanged();

    // Names under .invalid are reserved and never resolve, so the lookup of
    // iam.nothing-here.invalid fails before any connection is made.
    config_->SetAPIEndpoint("http://api.nothing-here.invalid");
    const auto unresolved = repository().RefreshToken();
    ASSERT_FALSE(unresolved);
    EXPECT_NE(unresolved.error().message.find("no such host"), std::string::npos);
    expectTokensUnchanged();
}

}  // namespace
