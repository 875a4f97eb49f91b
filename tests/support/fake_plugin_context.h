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

    std::string apiEndpoint, accountID, iamToken, iamRefreshToken, uaaToken, trace, directory;
    core_config::OrganizationFields org;
    core_config::SpaceFields space;
    pluginsdk::PluginConfig* settings;
    std::function<Result<std::string>()> refreshIAM = [] { return Fail("refresh not expected"); };
    std::function<Result<std::string>()> refreshUAA = [] { return Fail("refresh not expected"); };
    // What another process does while this one waits for the renewal lock.
    std::function<Result<authentication::RenewalLock>()> lockRenewal = [] { return authentication::RenewalLock(); };

    std::string APIEndpoint() const override { return apiEndpoint; }
    std::string AccountID() const override { return accountID; }
    core_config::OrganizationFields CurrentOrg() const override { return org; }
    core_config::SpaceFields CurrentSpace() const override { return space; }
    std::string IAMRefreshToken() const override { return iamRefreshToken; }
    std::string IAMToken() const override { return iamToken; }
    pluginsdk::PluginConfig& PluginConfig() override { return *settings; }
    std::string PluginDirectory() const override { return directory; }
    Result<authentication::RenewalLock> LockRenewal() override { return lockRenewal(); }
    Result<std::string> RefreshIAMToken() override { return refreshIAM(); }
    Result<std::string> RefreshUAAToken() override { return refreshUAA(); }
    std::string Trace() const override { return trace; }
    std::string UAAToken() const override { return uaaToken; }
};

}  // namespace testsupport
