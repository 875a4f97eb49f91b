/*
 * Checks the plug-in context against a configuration object in a temporary home. The fixture keeps
 * its own pointer to the configuration it hands to the context, so a test changes the host's
 * settings through one and reads them back through the other. The order of the fixture's members
 * is the set-up order: home, log, configuration, then context.
 */
#include "sdk/plugin/plugin_context.h"

#include <gtest/gtest.h>

#include "sdk/common/encoding/base64.h"
#include "support/memory_persistor.h"
#include "support/temp_home.h"

namespace {

using testsupport::ErrorLog;
using testsupport::ScopedEnv;
using testsupport::TempHome;

// Builds a token of three parts joined by dots, of which only the middle one carries the account,
// under account.bss. The account is pasted into the JSON unescaped, so it must hold no quotes or
// backslashes.
std::string tokenWithAccount(const std::string& account) {
    return "Bearer " + encoding::Base64URLEncode(R"({"alg":"none"})") + "." +
           encoding::Base64URLEncode(R"({"account":{"bss":")" + account + R"(","ims":"1"}})") + ".sig";
}

class Context : public ::testing::Test {
protected:
    // Declared first so that the temporary home is there before the configuration and the context
    // are built, and goes away after them.
    TempHome home_;
    ErrorLog log_;
    std::shared_ptr<core_config::ReadWriter> config_ = core_config::NewCoreConfig(log_.Handler());
    std::unique_ptr<pluginsdk::PluginContext> context_ = pluginsdk::NewPluginContext("pelorin-service", config_);
    // Keeps a NUBIRA_TRACE from the surrounding shell from overriding the host setting in the
    // tests.
    ScopedEnv trace_{"NUBIRA_TRACE", std::nullopt};
};

TEST_F(Context, DirectoryAndSettingsFile) {
    EXPECT_EQ(context_->PluginDirectory(), home_.Nubira("plugins/pelorin-service"));
    EXPECT_FALSE(std::filesystem::exists(home_.Nubira("plugins/pelorin-service/config.json")));  // read on first use
    ASSERT_TRUE(context_->PluginConfig().Set("api-version", "v2"));
    EXPECT_NE(testsupport::ReadText(home_.Nubira("plugins/pelorin-service/config.json")).find("\"v2\""),
              std::string::npos);
}

TEST_F(Context, AccessorsReadTheHostAfresh) {
    // The context was built before the setters below run, so the new values can only come from
    // reading the configuration at call time.
    EXPECT_EQ(context_->APIEndpoint(), "");
    config_->SetAPIEndpoint("https://api.nubira.example");
    config_->SetUAAToken("bearer u");
    config_->SetIAMRefreshToken("r");
    config_->SetOrganizationFields({"org-guid", "my-org", {}});
    config_->SetSpaceFields({"space-guid", "dev", true});
    EXPECT_EQ(context_->APIEndpoint(), "https://api.nubira.example");
    EXPECT_EQ(context_->HostConfig().UAAToken(), "bearer u");
    EXPECT_EQ(context_->HostConfig().IAMRefreshToken(), "r");
    EXPECT_EQ(context_->CurrentOrg().Name, "my-org");
    EXPECT_EQ(context_->CurrentSpace().GUID, "space-guid");
    EXPECT_TRUE(context_->CurrentSpace().AllowSSH);
    EXPECT_TRUE(log_.errors.empty());
}

TEST_F(Context, TraceVariableOverridesWhenNotEmpty) {
    config_->SetTrace("false");
    EXPECT_EQ(context_->Trace(), "false");
    {
        ScopedEnv trace("NUBIRA_TRACE", "true");
        EXPECT_EQ(context_->Trace(), "true");
    }
    // A variable that is set but empty counts as not set, so the host's value comes back.
    ScopedEnv emptyTrace("NUBIRA_TRACE", "");
    EXPECT_EQ(context_->Trace(), "false");
}

TEST_F(Context, AccountIDPrefersTheIAMToken) {
    EXPECT_EQ(context_->AccountID(), "");
    config_->SetAccount({"stored-account", "Mine"});
    EXPECT_EQ(context_->AccountID(), "stored-account");
    // The stored account is still in place here, so this shows precedence and not just a fallback.
    config_->SetIAMToken(tokenWithAccount("token-account"));
    EXPECT_EQ(context_->AccountID(), "token-account");
}

}  // namespace
