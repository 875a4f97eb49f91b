#pragma once

#include <memory>
#include <string>

#include "sdk/nubira/configuration/core_config/cf_config_data.h"
#include "sdk/nubira/configuration/core_config/lazy_repository.h"
#include "sdk/nubira/configuration/persistor.h"

namespace core_config {

// The persistor of the Cloud Foundry file. Reading first makes sure the
// file's directory exists (0700); saving never creates it.
class CFDiskPersistor : public configuration::Persistor {
public:
    explicit CFDiskPersistor(std::string filePath) : filePath_(std::move(filePath)) {}

    bool Exists() override;
    std::expected<std::string, configuration::LoadError> Read() override;
    Status Update(const Updater& make) override;

private:
    std::string filePath_;
};

// The repository over the Cloud Foundry file. A file that is missing or
// malformed is rewritten at the first operation from what could be read (a
// malformed one is kept beside it first), and wrong-typed values are
// replaced; one that cannot be read is reported. Every save writes format
// version 3, and merges into the file only when it holds that version.
class cfConfigRepository : public LazyRepository<CFConfigData> {
public:
    // A repository over a file that does not exist yet starts with the
    // community plug-in repository, so that the file is created with it.
    cfConfigRepository(std::shared_ptr<configuration::Persistor> persistor, ErrorHandler handler);
};

}  // namespace core_config
