#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "sdk/common/error.h"
#include "sdk/common/platform/file_lock.h"

namespace authentication {

// One renewal of the login at a time among all processes of this user.
// kubectl runs a credential command per kubectl command, and scripts run
// commands side by side: with an expired login each would present the same
// refresh token, and a token service that accepts a refresh token once
// would refuse all but the first and leave the user logged out. A process
// that finds a token expired takes this lock, reads the host's settings
// again and renews only what is still expired; the others wait and then use
// what the first one stored.
//
// The lock is a file of its own beside the host's settings, not the lock of
// a settings file: it is held across the exchange with the token service,
// and saves of the settings (a login in another terminal, say) must not
// wait for that.
class RenewalLock {
public:
    // How long a renewal of another process is waited for: two exchanges
    // with the token service and a second's pause after each, with room to
    // spare. A holder that takes longer is stuck, and kubectl must not hang
    // with it.
    static constexpr std::chrono::seconds Wait{30};

    // Waits until no other process renews, then holds the lock at path until
    // the object ends. Where no lock file can be made (a folder this user
    // cannot write) the renewal goes ahead unlocked, as nothing else could
    // coordinate there; a lock held past Wait is an error for the user.
    static Result<RenewalLock> Acquire(const std::string& path, std::chrono::milliseconds wait = Wait);

    // The lock file beside the host's settings file.
    static std::string DefaultPath();

    // False when the renewal goes ahead without the lock.
    bool Held() const { return lock_.has_value(); }

    // A renewal that coordinates with nobody, for contexts without files.
    RenewalLock() = default;

private:
    explicit RenewalLock(platform::FileLock lock) : lock_(std::move(lock)) {}
    std::optional<platform::FileLock> lock_;
};

}  // namespace authentication
