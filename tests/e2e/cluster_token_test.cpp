// cluster-token as kubectl runs it from an exec entry: standard output holds
// the credential document alone, whatever happens around it.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "json_paths.h"
#include "plugin_home.h"
#include "sdk/common/json/reader.h"
#include "support/e2e.h"

namespace {

using testsupport::HalvoSim;
using testsupport::RunResult;
using ::testing::HasSubstr;

// The one document on standard output, or a failure.
json::Value credentialOf(const RunResult& run) {
    // These are EXPECT checks because googletest's ASSERT macros need a function that returns
    // void. After a failure the caller still gets a value and goes on to its own checks.
    EXPECT_EQ(run.Status, 0) << run.Out << run.Err;
    // Nothing may follow the document: a notice or even a second newline after it would change the
    // last two characters.
    EXPECT_TRUE(run.Out.ends_with("}\n")) << run.Out;
    auto parsed = json::Parse(run.Out);
    EXPECT_TRUE(parsed && parsed->IsObject()) << run.Out;
    // The empty value stands in when parsing failed, so that a missing result is not dereferenced.
    return parsed ? *parsed : json::Value();
}

// Replaces the whole config.json. The tokens are pasted between raw string pieces without
// escaping, so they must not contain quotes or backslashes. Only the access token gets the scheme
// in front: access "abc" is stored as "Bearer abc", while the refresh token is stored bare.
void storeIAMTokens(const e2e::PluginHome& home, const std::string& access, const std::string& refresh) {
    e2e::WriteFile(home.Nubira() / "config.json", R"({"Region":"us-south","IAMToken":"Bearer )" + access +
                                                      R"(","IAMRefreshToken":")" + refresh +
                                                      R"(","Account":{"GUID":"","Name":""}})");
}

TEST(ClusterToken, PrintsTheStoredTokenWithoutAnyRequest) {
    HalvoSim sim;
    e2e::PluginHome home(sim);
    const testsupport::SimTokens tokens = sim.IssueTokens();
    storeIAMTokens(home, tokens.AccessToken, tokens.RefreshToken);
    // An update check would be due: no check of the plug-in's version has been made yet.
    sim.ClearRequests();
    // The request log was emptied after the tokens were issued, so whatever it holds after this
    // run was sent by the plug-in.
    const RunResult run = home.Run({"cluster-token", "c1"});
    const json::Value credential = credentialOf(run);
    EXPECT_EQ(run.Err, "");
    EXPECT_EQ(e2e::Text(credential, {"apiVersion"}), "client.authentication.k8s.io/v1");
    EXPECT_EQ(e2e::Text(credential, {"kind"}), "ExecCredential");
    // The file holds "Bearer " before the token; the document must hold the token without it.
    EXPECT_EQ(e2e::Text(credential, {"status", "token"}), tokens.AccessToken);
    const std::string expiry = e2e::Text(credential, {"status", "expirationTimestamp"});
    // MatchesRegex has to match the whole string, so a fraction of a second or an offset such as
    // +00:00 fails. 2031-05-09T08:07:06Z would pass.
    EXPECT_THAT(expiry, ::testing::MatchesRegex("20[0-9][0-9]-[01][0-9]-[0-3][0-9]T[0-2][0-9]:[0-5][0-9]:[0-5][0-9]Z"));
    EXPECT_TRUE(sim.Requests().empty()) << "no request, the update check included";

    // Colours forced on, as on a terminal: the document stays plain.
    const RunResult coloured = home.Run({"cluster-token", "c1"}, "", {{"NUBIRA_COLOR", "true"}});
    // The outputs are compared whole, expiry included, so the expiry must not move with the time
    // of the run.
    EXPECT_EQ(coloured.Out, run.Out);
    EXPECT_EQ(coloured.Err, "");
}

TEST(ClusterToken, RenewsAnExpiredLoginAndStoresIt) {
    HalvoSim sim;
    e2e::PluginHome home(sim);
    // The two pairs are mixed on purpose: the access token ran out 60 seconds ago, but the refresh
    // token comes from the valid pair, so renewal can succeed.
    const testsupport::SimTokens fresh = sim.IssueTokens(), expired = sim.IssueTokens(-60);
    storeIAMTokens(home, expired.AccessToken, fresh.RefreshToken);
    const RunResult run = home.Run({"cluster-token", "c1"}, "", {{"NUBIRA_TRACE", "false"}});
    const json::Value credential = credentialOf(run);
    const std::string token = e2e::Text(credential, {"status", "token"});
    EXPECT_NE(token, expired.AccessToken);
    // The token printed must also be the one saved, with its prefix back in front; otherwise the
    // next run would have to renew again.
    EXPECT_THAT(e2e::ReadFile(home.Nubira() / "config.json"), HasSubstr("Bearer " + token));
    // A second run uses the stored token and sends nothing.
    sim.ClearRequests();
    EXPECT_EQ(e2e::Text(credentialOf(home.Run({"cluster-token", "c1"})), {"status", "token"}), token);
    EXPECT_TRUE(sim.Requests().empty());
}

// kubectl shows standard error when the command fails: one line that says
// what to do; nothing on standard output.
TEST(ClusterToken, FailsWithOneLineWhenTheLoginCannotBeRenewed) {
    HalvoSim sim;
    const testsupport::SimTokens expired = sim.IssueTokens(-60);
    struct Case {
        const char* name;
        e2e::PluginHome::Login login;
        std::string access, refresh;
        std::vector<std::string> args;
        std::string want;
    };
    const Case cases[] = {
        {"logged out", e2e::PluginHome::Login::LoggedOut, "", "", {"cluster-token", "c1"},
         "You are not logged in. Log in using 'nb login' and try again\n"},
        {"refresh refused", e2e::PluginHome::Login::LoggedIn, expired.AccessToken, "not-a-refresh-token",
         {"cluster-token", "c1"}, "Login token is expired. Please update tokens using 'nb login' and try again\n"},
        {"no cluster", e2e::PluginHome::Login::LoggedIn, "", "", {"cluster-token"}, "Cluster ID is required\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own home, so files stored for one case cannot change the result of
        // the next.
        e2e::PluginHome home(sim, c.login);
        // An empty access token leaves the home as PluginHome built it. "logged out" thus stays
        // without tokens, and "no cluster" fails for its missing argument.
        if (!c.access.empty()) storeIAMTokens(home, c.access, c.refresh);
        const RunResult run = home.Run(c.args);
        EXPECT_EQ(run.Status, 1);
        EXPECT_EQ(run.Out, "");
        // The comparison is exact, so a second line or a missing newline at the end fails too.
        EXPECT_EQ(run.Err, c.want);
    }
}

TEST(ClusterToken, AnswersInTheVersionKubectlAsksFor) {
    HalvoSim sim;
    e2e::PluginHome home(sim);
    // kubectl passes its request in KUBERNETES_EXEC_INFO and expects the answer in the same
    // apiVersion. A request for v1beta1 is answered in v1beta1; text that cannot be parsed falls
    // back to v1.
    const struct {
        const char* info;
        const char* want;
    } cases[] = {
        {R"({"kind":"ExecCredential","apiVersion":"client.authentication.k8s.io/v1","spec":{"interactive":false}})",
         "client.authentication.k8s.io/v1"},
        {R"({"kind":"ExecCredential","apiVersion":"client.authentication.k8s.io/v1beta1","spec":{}})",
         "client.authentication.k8s.io/v1beta1"},
        {"not json", "client.authentication.k8s.io/v1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.info);
        const RunResult run = home.Run({"cluster-token", "c1"}, "", {{"KUBERNETES_EXEC_INFO", c.info}});
        // credentialOf also expects status 0, so the unparsable request must not make the command
        // fail.
        EXPECT_EQ(e2e::Text(credentialOf(run), {"apiVersion"}), c.want);
    }
}

}  // namespace
