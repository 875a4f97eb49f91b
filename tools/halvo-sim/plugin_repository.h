#pragma once

#include <expected>
#include <mutex>
#include <string>
#include <vector>

#include "reply.h"

namespace sim {

// The host's plug-in repository, as far as it lists this plug-in's versions.
class PluginRepository {
public:
    explicit PluginRepository(const std::vector<std::string>& versions);

    // [{"version": "0.1.217", "updated": "<RFC 3339>"}, ...], oldest first.
    Reply VersionList() const;
    // A JSON array of version texts or of {"version", "updated"} objects.
    std::expected<void, std::string> Replace(const std::string& json);

private:
    void setVersions(const std::vector<std::string>& versions);

    mutable std::mutex mutex_;
    Json list_;
};

}  // namespace sim
