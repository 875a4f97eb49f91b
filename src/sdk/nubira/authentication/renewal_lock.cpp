/*
 * Maps an attempt on the lock file to three outcomes: a held lock, an error when another holder
 * outlasts the wait, and an unlocked renewal after other failures.
 */
#include "sdk/nubira/authentication/renewal_lock.h"

#include "sdk/common/platform/paths.h"
#include "sdk/nubira/configuration/config_helpers/config_helpers.h"

namespace authentication {

Result<RenewalLock> RenewalLock::Acquire(const std::string& path, std::chrono::milliseconds wait) {
    auto lock = platform::FileLock::Acquire(path, wait, platform::FileLock::Open::CreateIfMissing);
    if (lock) return RenewalLock(std::move(*lock));
    if (lock.error().HeldElsewhere()) {
        return Fail("The login was not renewed: another program holds the lock file " + path +
                    ". Try again when it has finished.");
    }
    // Still a success for the caller; Held() tells it apart from a real lock.
    return RenewalLock();
}

std::string RenewalLock::DefaultPath() {
    return platform::JoinPath({configuration::ConfigDir(), "token-renewal.lock"});
}

}  // namespace authentication
