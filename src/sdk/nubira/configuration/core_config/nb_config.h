#pragma once

#include <memory>

#include "sdk/nubira/configuration/core_config/lazy_repository.h"
#include "sdk/nubira/configuration/core_config/nb_config_data.h"

namespace core_config {

// The repository over the host's own settings file. A missing file is a
// first run: the file is created at once with the single "Nubira" plug-in
// repository.
class nbConfigRepository : public LazyRepository<NBConfigData> {
public:
    nbConfigRepository(std::shared_ptr<configuration::Persistor> persistor, ErrorHandler handler);
};

}  // namespace core_config
