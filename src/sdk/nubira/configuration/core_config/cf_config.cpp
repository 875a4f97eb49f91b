/*
 * Loads, repairs and saves the Cloud Foundry settings file. The repository's constructor gives
 * LazyRepository a starting record together with loadCFFile and saveCFFile, which reach the file
 * through a Persistor. Loading may itself save, so even a first read can write the file. The
 * conversions below translate between the file's organisation record and the one callers exchange.
 */
#include "sdk/nubira/configuration/core_config/cf_config.h"

#include "sdk/common/file_helpers/file_helpers.h"
#include "sdk/common/platform/files.h"
#include "sdk/common/platform/paths.h"
#include "sdk/nubira/configuration/deployment.h"

namespace core_config {

namespace {

// A file of another version means something else by its keys: it is
// replaced by this process's record, not merged.
Status saveCFFile(CFConfigData& data, configuration::Persistor& persistor, const configuration::ChangedKeys& changed) {
    // Stamped here and not by the callers: a record that loadCFFile reset has ConfigVersion 0 and
    // must still go out as 3.
    data.ConfigVersion = CFConfigVersion;
    configuration::ChangedKeys keys = changed;
    // The version counts as changed too, because the repair in loadCFFile passes an empty set of
    // keys.
    keys.emplace(json::FieldName(&CFConfigData::ConfigVersion));
    return persistor.Save(data, keys,
                          [](const CFConfigData& onDisk) { return onDisk.ConfigVersion == CFConfigVersion; });
}

configuration::LoadStatus loadCFFile(CFConfigData& data, configuration::Persistor& persistor) {
    auto loaded = persistor.Load(data);
    if (loaded) {
        // Only the record in memory is emptied. The file keeps its old content until something is
        // saved.
        if (data.ConfigVersion != CFConfigVersion) data = CFConfigData{};
        return {};
    }
    const auto failure = loaded.error().failure;
    // The file may hold good settings that just cannot be read now, so it is reported and not
    // rewritten.
    if (failure == configuration::LoadFailure::PermissionDenied || failure == configuration::LoadFailure::Unreadable) {
        return loaded;
    }
    // Missing or malformed: write what could be read.
    if (auto saved = saveCFFile(data, persistor, {}); !saved) {
        // The load fails only because the repair could not be saved, so the error carried on is
        // that of the save.
        return std::unexpected(configuration::LoadError{configuration::LoadFailure::Missing, saved.error()});
    }
    return {};
}

CFConfigData initialCFData(bool fileExists) {
    CFConfigData data;
    if (!fileExists) {
        // Only a new file gets this entry; for an existing one PluginRepos stays unset and is
        // written as null if the file is rebuilt.
        data.PluginRepos = std::vector<PluginRepo>{{"CF-Community", configuration::DeploymentValue(configuration::Deployment::CommunityPluginRepo)}};
    }
    return data;
}

}  // namespace

OrganizationFields ToOrganizationFields(const CFOrganizationFields& org) {
    const CFQuotaFields& q = org.QuotaDefinition;
    return OrganizationFields{org.GUID, org.Name,
                              QuotaFields{q.GUID, q.Name, q.MemoryLimit, q.InstanceMemoryLimit, q.RoutesLimit,
                                          q.ServicesLimit, q.NonBasicServicesAllowed, q.AppInstanceLimit}};
}

CFOrganizationFields ToCFOrganizationFields(const OrganizationFields& org) {
    const QuotaFields& q = org.QuotaDefinition;
    return CFOrganizationFields{
        org.GUID, org.Name,
        CFQuotaFields{q.GUID, q.Name, q.MemoryLimitInMB, q.InstanceMemoryLimitInMB, q.RoutesLimit, q.ServicesLimit,
                      q.NonBasicServicesAllowed, q.AppInstanceLimit, json::Value()}};
}

std::expected<std::string, configuration::LoadError> CFDiskPersistor::Read() {
    const std::string dir = platform::ParentPath(filePath_);
    // A bare file name such as "config.json" has no parent to create.
    if (!dir.empty()) {
        if (auto made = platform::MakeDirectories(dir, platform::OwnerOnlyDirectoryMode); !made) {
            const auto failure = made.error().PermissionDenied() ? configuration::LoadFailure::PermissionDenied
                                                                 : configuration::LoadFailure::Unreadable;
            return std::unexpected(configuration::LoadError{failure, Error(made.error().message)});
        }
    }
    return configuration::ReadSettingsFile(filePath_);
}

bool CFDiskPersistor::Exists() { return file_helpers::FileExists(filePath_); }

Status CFDiskPersistor::Update(const Updater& make) { return configuration::UpdateSettingsFile(filePath_, make); }

// The persistor must not be null. It is copied, not moved, because Exists() needs it and the order
// in which arguments are evaluated is not fixed.
cfConfigRepository::cfConfigRepository(std::shared_ptr<configuration::Persistor> persistor, ErrorHandler handler)
    : LazyRepository<CFConfigData>(initialCFData(persistor->Exists()), persistor, std::move(handler), loadCFFile,
                                   saveCFFile) {}

}  // namespace core_config
