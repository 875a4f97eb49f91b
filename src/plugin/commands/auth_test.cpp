// The endpoint, init and account-credential commands in process.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/command_harness.h"

namespace commands {
namespace {

using testing::HasSubstr;
using testsupport::CommandHarness;

TEST(AuthCommands, ApiShowsAndSetsTheEndpoint) {
    CommandHarness h;
    // The first row is blank because showEndpoint gives its table two empty headings. Nothing is
    // stubbed yet, as showing the settings sends no request.
    EXPECT_EQ(h.Run({"api"}).messages,
              "                          \nAPI Endpoint:          https://pelorin.test   \nAPI Version:           v1   \n"
              "Skip SSL Validation:   false   \n");

    h.http.Stub("GET", "/v2/config", {200, "{}"});
    const auto set = h.Run({"api", "https://other.test", "--api-version", "v2", "--skip-ssl-validation"});
    EXPECT_EQ(set.status, 0);
    EXPECT_EQ(set.messages, "Setting the API endpoint to https://other.test...\nOK\n");
    // Host and version both come from this very command, which shows that they were stored before
    // the check read them.
    EXPECT_EQ(h.http.Requests().at(0).URL, "https://other.test/v2/config");
    EXPECT_THAT(*h.persistor->Text(), HasSubstr("\"api-endpoint\": \"https://other.test\""));

    // The stub is for v1 although the run before set v2: leaving out --api-version puts the
    // version back to its default. The 503 then fails the check and gives status 1.
    h.http.Stub("GET", "/v1/config", {503, "down"});
    const auto unreachable = h.Run({"api", "https://down.test"});
    EXPECT_EQ(unreachable.status, 1);
    EXPECT_THAT(unreachable.messages, HasSubstr("FAILED\nThe endpoint could not be accessed: https://down.test\n"));
}

// The messages are compared as a whole, so the text must say that the host came from the user and
// contain nothing else. A 200 with an empty object is enough for the check to pass.
TEST(AuthCommands, InitStoresAndChecksTheGivenHost) {
    CommandHarness h;
    h.context.accountID = "";  // works before any login
    h.http.Stub("GET", "/v1/config", {200, "{}"});
    const auto init = h.Run({"init", "--host", "https://given.test"});
    EXPECT_EQ(init.status, 0) << init.messages;
    EXPECT_EQ(init.messages, "Using user provided API endpoint: https://given.test\nOK\n");
}

TEST(AuthCommands, CredentialsTravelInHeadersOnly) {
    CommandHarness h;
    h.http.Stub("POST", "/v1/credentials", {200, ""});
    // The value "-" makes the command read the key from standard input, supplied here as the
    // second argument. The line end is not part of the key, as the header check below shows.
    const auto set = h.Run({"credentials-set", "--tavrix-username", "me", "--tavrix-api-key", "-"}, "key-1\n");
    EXPECT_EQ(set.status, 0) << set.messages;
    ASSERT_EQ(h.http.Requests().size(), 1u);
    EXPECT_EQ(h.http.Requests()[0].Header.Get("X-Auth-Tavrix-Username"), "me");
    EXPECT_EQ(h.http.Requests()[0].Header.Get("X-Auth-Tavrix-APIKey"), "key-1");
    EXPECT_EQ(h.http.Requests()[0].Body, "");
    // The key must not reach the saved configuration either.
    EXPECT_THAT(*h.persistor->Text(), Not(HasSubstr("key-1")));

    // Without the flag the command stops before it opens a session, and the message names the
    // missing parameter.
    const auto missing = h.Run({"credentials-set", "--tavrix-username", "me"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_THAT(missing.messages, HasSubstr("Parameter --tavrix-api-key is required"));

    // A 204 without a body counts as success, just like the 200 above.
    h.http.Stub("DELETE", "/v1/credentials", {204, ""});
    EXPECT_EQ(h.Run({"credentials-unset"}).messages, "Removing account credentials...\nOK\n");
}

// No --level is given, so the body shows the default, Warning. The cluster appears in the path and
// not in the body, because ClusterID is marked NotOnWire.
TEST(EventCommands, WebhookCreate) {
    CommandHarness h;
    h.http.Stub("POST", "/v1/clusters/c1/webhooks", {200, R"("registered")"});
    const auto created = h.Run({"webhook-create", "--cluster", "c1", "--type", "slack", "--url", "https://hooks.test/x"});
    EXPECT_EQ(created.status, 0) << created.messages;
    EXPECT_EQ(created.messages, "Registering webhook...\nOK\n");
    EXPECT_EQ(h.http.Requests().at(0).Body, R"({"type":"slack","url":"https://hooks.test/x","level":"Warning"})");
}

// The stored IAM token has expired, so the command must renew it before printing. Standard output
// has to be exactly one JSON document and a line end, since kubectl parses it as an
// ExecCredential.
TEST(CredentialCommands, ClusterTokenPrintsTheCredentialAlone) {
    CommandHarness h;
    h.context.host->SetIAMToken("Bearer " + h.ExpiredToken("old"));
    const std::string renewed = h.ValidToken("new");
    h.StubIAMRenewal(renewed, h.ValidToken("uaa-new"));
    const auto token = h.Run({"cluster-token", "c1"});
    EXPECT_EQ(token.status, 0) << token.messages;
    EXPECT_EQ(token.out, R"({"apiVersion":"client.authentication.k8s.io/v1","kind":"ExecCredential","status":{"token":")" +
                             renewed + R"(","expirationTimestamp":"2027-01-15T09:00:00Z"}})" + "\n");
    // The renewal alone: nothing goes to the service.
    ASSERT_EQ(h.http.Requests().size(), 1u);
    EXPECT_EQ(testsupport::PathOf(h.http.Requests()[0].URL), "/oidc/token");
    // The host keeps the renewed token with its "Bearer " type, while the printed document carries
    // it bare.
    EXPECT_EQ(h.context.host->IAMToken(), "Bearer " + renewed);
    // One renewal goes with one recorded sleep; the valid token in the next test causes none.
    EXPECT_EQ(h.sleeps.size(), 1u);
}

// The credential carries the IAM token alone: the UAA token is neither
// looked at nor renewed, whatever state it is in.
TEST(CredentialCommands, ClusterTokenLooksAtTheIAMTokenAlone) {
    struct Case {
        const char* name;
        bool iamExpired;
        bool uaaExpired;
        int iamRenewals;
    };
    // The expected number of renewals follows iamExpired alone: 0 for the valid token and 1 for
    // both expired ones, whatever uaaExpired says.
    const Case cases[] = {
        {"valid IAM token, expired UAA token that cannot be renewed", false, true, 0},
        {"both expired: the IAM token alone is renewed", true, true, 1},
        {"expired IAM token, valid UAA token", true, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CommandHarness h;
        const std::string iam = c.iamExpired ? h.ExpiredToken("iam") : h.ValidToken("iam");
        const std::string renewed = h.ValidToken("renewed");
        h.context.host->SetIAMToken("Bearer " + iam);
        h.context.host->SetUAAToken("Bearer " + (c.uaaExpired ? h.ExpiredToken("uaa") : h.ValidToken("uaa")));
        // A UAA renewal would find no stub, and fail the test.
        if (c.iamRenewals) h.StubIAMRenewal(renewed, h.ValidToken("uaa-new"));
        const auto token = h.Run({"cluster-token", "c1"});
        EXPECT_EQ(token.status, 0) << token.messages;
        // Expects the renewed token where the old one had expired, and otherwise the original one
        // unchanged.
        EXPECT_THAT(token.out, ::testing::HasSubstr(R"("token":")" + (c.iamExpired ? renewed : iam) + "\""));
        // Counting all requests, not just renewals, also rules out a call to the service itself.
        EXPECT_EQ(h.http.Requests().size(), static_cast<std::size_t>(c.iamRenewals));
        EXPECT_EQ(h.sleeps.size(), static_cast<std::size_t>(c.iamRenewals));
    }
}

}  // namespace
}  // namespace commands
