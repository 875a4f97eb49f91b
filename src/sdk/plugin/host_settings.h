#pragma once

#include <memory>

#include "sdk/nubira/configuration/core_config/read_writer.h"

namespace pluginsdk {

// The host's settings for one invocation, read from the disk once: first for
// the language at start-up, then by the command run. Before the command run
// takes them, a file that cannot be loaded only means no locale is set; the
// command run loads that file again and ends with a configuration error.
class HostSettings {
public:
    // Over the host's standard locations; nothing is read yet.
    HostSettings();

    const core_config::Reader& ForStartUp() const { return *config_; }
    // From now on a load error ends the command.
    std::shared_ptr<core_config::ReadWriter> ForCommandRun();

private:
    struct LoadErrors {
        bool commandRun = false;
        bool seenAtStartUp = false;
    };
    std::shared_ptr<LoadErrors> errors_;
    std::shared_ptr<core_config::ReadWriter> config_;
};

}  // namespace pluginsdk
