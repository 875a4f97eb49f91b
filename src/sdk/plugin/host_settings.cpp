#include "sdk/plugin/host_settings.h"

#include "sdk/plugin/abort.h"

namespace pluginsdk {

HostSettings::HostSettings()
    : errors_(std::make_shared<LoadErrors>()),
      // The repository loads lazily, so a broken settings file surfaces inside
      // the command run, where aborts are turned into the exit status.
      config_(core_config::NewCoreConfig([errors = errors_](const Error& error) {
          if (errors->commandRun) AbortWith("Configuration error: " + error.message);
          errors->seenAtStartUp = true;
      })) {}

std::shared_ptr<core_config::ReadWriter> HostSettings::ForCommandRun() {
    errors_->commandRun = true;
    // A load error is reported once per load: loading again lets the command
    // run see it (only when there was one, so a sound file is read once).
    if (errors_->seenAtStartUp) config_->Reload();
    return config_;
}

}  // namespace pluginsdk
