#include "plugin/session/login.h"

#include <gtest/gtest.h>

#include "sdk/common/encoding/base64.h"
#include "sdk/nubira/configuration/core_config/read_writer.h"
#include "support/command_harness.h"
#include "support/memory_persistor.h"
#include "support/temp_home.h"
#include "support/test_server.h"

namespace {

using testsupport::CommandHarness;
using testsupport::Reply;
using testsupport::TestServer;

// Which token each header carries before and after renewals, and what is
// stored: an IAM renewal brings a UAA token and both refresh tokens too,
// which are stored, but the UAA header changes after a UAA renewal only, and
// the refresh-token header keeps the value first read for the whole run.
TEST(Login, HeadersBeforeAndAfterRenewals) {
    struct Case {
        const char* name;
        bool iamExpired, uaaExpired;
        // What the service request carries.
        const char *authorization, *uaaHeader;
        // What is stored afterwards.
        const char *storedIAM, *storedIAMRefresh, *storedUAA, *storedUAARefresh;
    };
    const Case cases[] = {
        {"no renewal", false, false, "iam-old", "uaa-old", "iam-old", "refresh-1", "uaa-old", "uaa-refresh-1"},
        {"IAM renewal", true, false, "iam-new", "uaa-old", "iam-new", "refresh-2", "uaa-from-iam", "uaa-refresh-2"},
        {"UAA renewal", false, true, "iam-old", "uaa-new", "iam-old", "refresh-1", "uaa-new", "uaa-refresh-3"},
        // UAA first, then IAM, whose UAA token is stored last but not sent.
        {"both", true, true, "iam-new", "uaa-new", "iam-new", "refresh-2", "uaa-from-iam", "uaa-refresh-2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CommandHarness h;
        // Each marker stands for a token: old ones expired or valid as the
        // case says, new ones valid.
        std::map<std::string, std::string> token;
        token["iam-old"] = "Bearer " + (c.iamExpired ? h.ExpiredToken("iam-old") : h.ValidToken("iam-old"));
        token["uaa-old"] = "bearer " + (c.uaaExpired ? h.ExpiredToken("uaa-old") : h.ValidToken("uaa-old"));
        for (const char* marker : {"iam-new", "uaa-from-iam"}) token[marker] = "Bearer " + h.ValidToken(marker);
        token["uaa-new"] = "bearer " + h.ValidToken("uaa-new");
        const auto jwt = [&](const char* marker) { return token[marker].substr(7); };
        h.context.host->SetIAMToken(token["iam-old"]);
        h.context.host->SetUAAToken(token["uaa-old"]);
        if (c.uaaExpired) h.StubUAARenewal(jwt("uaa-new"));
        if (c.iamExpired) h.StubIAMRenewal(jwt("iam-new"), jwt("uaa-from-iam"));
        h.http.Stub("GET", "/v1/clusters", {200, "[]"});

        const auto listed = h.Run({"clusters"});
        ASSERT_EQ(listed.status, 0) << listed.messages;
        const rest::HttpRequest& sent = h.http.Requests().back();
        EXPECT_EQ(sent.Header.Get("Authorization"), token[c.authorization]);
        EXPECT_EQ(sent.Header.Get("X-Auth-UAA-Token"), token[c.uaaHeader]);
        EXPECT_EQ(sent.Header.Get("X-Auth-Refresh-Token"), "refresh-1");
        const core_config::ReadWriter& stored = *h.context.host;
        EXPECT_EQ(stored.IAMToken(), token[c.storedIAM]);
        EXPECT_EQ(stored.IAMRefreshToken(), c.storedIAMRefresh);
        EXPECT_EQ(stored.UAAToken(), token[c.storedUAA]);
        EXPECT_EQ(stored.UAARefreshToken(), c.storedUAARefresh);
        EXPECT_EQ(h.sleeps.size(), static_cast<std::size_t>(c.iamExpired + c.uaaExpired));
    }
}

constexpr std::int64_t Now = 1'700'000'000;

std::string expiredJWT() {
    return encoding::Base64URLEncode(R"({"alg":"RS256"})") + "." +
           encoding::Base64URLEncode(R"({"exp":)" + std::to_string(Now - 1) + "}") + ".c2ln";
}

// Renewals over the network, through the runtime's client, under the lock
// file beside the host's settings, stored in the host's files.
class LoginOnDisk : public ::testing::Test {
protected:
    Runtime runtime_{.httpClient = rest::SystemClientFor,
                     .now = [] { return std::chrono::system_clock::time_point(std::chrono::seconds(Now)); },
                     .sleep = [](std::chrono::milliseconds) {}};
    testsupport::TempHome home_;
    testsupport::ErrorLog log_;
    std::shared_ptr<core_config::ReadWriter> config_ = core_config::NewCoreConfig(log_.Handler());
};

TEST_F(LoginOnDisk, RenewalsStoreAllFourTokens) {
    TestServer server;
    server.Route("POST", "/oidc/token",
                 Reply{200,
                       R"({"access_token":"i2","refresh_token":"ir2","uaa_token":"u2","uaa_refresh_token":"ur2","token_type":"Bearer"})",
                       "application/json", {}, {}});
    server.Route("POST", "/oauth/token",
                 Reply{200, R"({"access_token":"u3","refresh_token":"ur3","token_type":"bearer"})", "application/json", {}, {}});
    config_->SetAPIEndpoint("http://api.localhost:" + std::to_string(server.Port()));
    config_->SetAuthenticationEndpoint(server.URL());
    config_->SetIAMToken("Bearer " + expiredJWT());
    config_->SetUAAToken("bearer " + expiredJWT());
    config_->SetIAMRefreshToken("ir1");
    config_->SetUAARefreshToken("ur1");

    session::Login login(*config_, runtime_);
    ASSERT_TRUE(login.RenewExpiredTokens());
    ASSERT_EQ(server.Requests().size(), 2u);
    EXPECT_EQ(server.Requests()[0].FormField("refresh_token"), "ur1");
    EXPECT_EQ(server.Requests()[1].FormField("refresh_token"), "ir1");
    EXPECT_EQ(login.AccessToken(), "Bearer i2");
    // Saved in the files, where the host and the next run read them.
    const auto reread = core_config::NewCoreConfig(log_.Handler());
    EXPECT_EQ(reread->IAMToken(), "Bearer i2");
    EXPECT_EQ(reread->IAMRefreshToken(), "ir2");
    EXPECT_EQ(reread->UAAToken(), "Bearer u2");
    EXPECT_EQ(reread->UAARefreshToken(), "ur2");
    EXPECT_TRUE(log_.errors.empty());
}

TEST_F(LoginOnDisk, ARefusedRenewalKeepsTheTokens) {
    TestServer server;
    server.Route("POST", "/oauth/token",
                 Reply{401, R"({"error":"invalid-token","error_description":"expired"})", "application/json", {}, {}});
    config_->SetAuthenticationEndpoint(server.URL());
    const std::string kept = "bearer " + expiredJWT();
    config_->SetUAAToken(kept);
    session::Login login(*config_, runtime_);
    const Status renewed = login.RenewExpiredTokens();
    ASSERT_FALSE(renewed);
    EXPECT_EQ(renewed.error().message, "Login token is expired. Please update tokens using 'nb login' and try again");
    EXPECT_EQ(config_->UAAToken(), kept);
}

}  // namespace
