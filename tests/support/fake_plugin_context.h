/*
 * Hands a plug-in command the values that a test wrote into public fields. The overrides read
 * those fields at each call, so a change made between two calls takes effect at once. Host
 * settings are a real ReadWriter over two in-memory persistors, through which a test can inspect
 * what was stored or make writes fail.
 */
#pragma once

// A plug-in context whose values a test sets directly, over host settings
// held in memory (set the login's tokens there: host->SetIAMToken(...)).

#include <memory>
#include <string>

#include "sdk/nubira/configuration/core_config/read_writer.h"
#include "sdk/plugin/plugin_context.h"
#include "support/memory_persistor.h"

namespace testsupport {

class FakePluginContext : public pluginsdk::PluginContext {
public:
    explicit FakePluginContext(pluginsdk::PluginConfig* settings = nullptr) : settings(settings) {}

    std::string apiEndpoint, accountID, trace, directory;
    core_config::OrganizationFields org;
    core_config::SpaceFields space;
    // Not owned, and PluginConfig() dereferences it: a test whose code asks for plug-in settings
    // must set it first and keep the object alive.
    pluginsdk::PluginConfig* settings;
    std::shared_ptr<MemoryPersistor> cfFile = std::make_shared<MemoryPersistor>();
    std::shared_ptr<MemoryPersistor> hostFile = std::make_shared<MemoryPersistor>();
    // Must stay below cfFile and hostFile: members are initialized in order of declaration, and
    // this one uses both.
    std::shared_ptr<core_config::ReadWriter> host = core_config::NewCoreConfigFromPersistor(cfFile, hostFile, nullptr);

    std::string APIEndpoint() const override { return apiEndpoint; }
    std::string AccountID() const override { return accountID; }
    core_config::OrganizationFields CurrentOrg() const override { return org; }
    core_config::SpaceFields CurrentSpace() const override { return space; }
    core_config::ReadWriter& HostConfig() override { return *host; }
    pluginsdk::PluginConfig& PluginConfig() override { return *settings; }
    std::string PluginDirectory() const override { return directory; }
    std::string Trace() const override { return trace; }
};

}  // namespace testsupport
