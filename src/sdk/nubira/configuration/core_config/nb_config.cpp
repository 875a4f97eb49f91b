/*
 * Supplies the load and save steps that LazyRepository runs for the host's settings file. Loading
 * treats a missing file as a first run and creates it, while saving passes on which keys changed.
 */
#include "sdk/nubira/configuration/core_config/nb_config.h"

#include "sdk/nubira/configuration/deployment.h"

namespace core_config {

namespace {

configuration::LoadStatus loadHostFile(NBConfigData& data, configuration::Persistor& persistor) {
    auto loaded = persistor.Load(data);
    // Other failures return here, so a damaged or unreadable file is never replaced by the
    // defaults.
    if (loaded || loaded.error().failure != configuration::LoadFailure::Missing) return loaded;
    data.PluginRepos = std::vector<PluginRepo>{{"Nubira", configuration::DeploymentValue(configuration::Deployment::DefaultPluginRepo)}};
    if (auto saved = persistor.Save(data, {}); !saved) {
        // The failure stays Missing and carries the save's error; data already holds the default
        // repository and can still be served.
        return std::unexpected(configuration::LoadError{configuration::LoadFailure::Missing, saved.error()});
    }
    return {};
}

Status saveHostFile(NBConfigData& data, configuration::Persistor& persistor,
                    const configuration::ChangedKeys& changed) {
    return persistor.Save(data, changed);
}

}  // namespace

nbConfigRepository::nbConfigRepository(std::shared_ptr<configuration::Persistor> persistor, ErrorHandler handler)
    : LazyRepository<NBConfigData>(NBConfigData{}, std::move(persistor), std::move(handler), loadHostFile,
                                   saveHostFile) {}

}  // namespace core_config
