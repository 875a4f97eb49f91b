#pragma once

// A plug-in context whose values a test sets directly.

#include <functional>
#include <memory>
#include <string>

#include "sdk/plugin/plugin_context.h"

namespace testsupport {

class FakePluginContext : public pluginsdk::PluginContext {
public:
    explicit FakePluginContext(pluginsdk::PluginConfig* settings = nullptr) : settings(settings) {}

    std::string apiEndpoint, accountID, iamToken, iamRefreshToken, uaaToken, uaaRefreshToken, trace, directory;
    core_config::OrganizationFields org;
    core_config::SpaceFields space;
    pluginsdk::PluginConfig* settings;
    std::function<Result<std::string>()> refreshIAM = [] { return fail("refresh not expected"); };
    std::function<Result<std::string>()> refreshUAA = [] { return fail("refresh not expected"); };

    std::string APIEndpoint() const override { return apiEndpoint; }
    std::string APIVersion() const override { return ""; }
    std::string AccountID() const override { return accountID; }
    std::string AuthenticationEndpoint() const override { return ""; }
    std::string ColorEnabled() const override { return ""; }
    std::string CommandNamespace() const override { return "pel"; }
    core_config::OrganizationFields CurrentOrg() const override { return org; }
    core_config::SpaceFields CurrentSpace() const override { return space; }
    std::string DopplerEndpoint() const override { return ""; }
    int HTTPTimeout() const override { return 0; }
    bool HasAPIEndpoint() const override { return !apiEndpoint.empty(); }
    bool HasOrganization() const override { return !org.GUID.empty(); }
    bool HasSpace() const override { return !space.GUID.empty(); }
    std::string IAMRefreshToken() const override { return iamRefreshToken; }
    std::string IAMToken() const override { return iamToken; }
    bool IsLoggedIn() const override { return !uaaToken.empty(); }
    bool IsSSLDisabled() const override { return false; }
    std::string Locale() const override { return ""; }
    std::string LoggregatorEndpoint() const override { return ""; }
    pluginsdk::PluginConfig& PluginConfig() override { return *settings; }
    std::string PluginDirectory() const override { return directory; }
    Result<std::string> RefreshIAMToken() override { return refreshIAM(); }
    Result<std::string> RefreshUAAToken() override { return refreshUAA(); }
    std::string Region() const override { return ""; }
    std::string Trace() const override { return trace; }
    std::string UAAEndpoint() const override { return ""; }
    std::string UAARefreshToken() const override { return uaaRefreshToken; }
    std::string UAAToken() const override { return uaaToken; }
    std::string UserEmail() const override { return ""; }
    std::string UserGUID() const override { return ""; }
    std::string Username() const override { return ""; }
};

}  // namespace testsupport
