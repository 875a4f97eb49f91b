#include "sdk/common/file_helpers/lock_file.h"

#include <optional>
#include <thread>

#include "sdk/common/platform/files.h"

namespace file_helpers {

Result<LockFile> LockFile::Acquire(const std::string& path, std::chrono::milliseconds wait) {
    const auto deadline = std::chrono::steady_clock::now() + wait;
    std::optional<platform::OnInterrupt> guard;
    for (;;) {
        platform::FileResult<void> created = [&] {
            // Guarded only once it is ours (an interrupt while waiting must
            // not delete another program's lock), and an interrupt between
            // making it and guarding it waits until it is guarded.
            const platform::InterruptsHeldBack heldBack;
            platform::FileResult<void> made = platform::CreateNewFile(path, platform::OwnerOnlyFileMode);
            if (made) guard.emplace(platform::OnInterrupt::Remove(path));
            return made;
        }();
        if (created) return LockFile(path, std::move(*guard));
        // The holder may release the lock between the failed create and a
        // look at the path: a lock that existed a moment ago means wait.
        if (!created.error().AlreadyExists() && !platform::FileExists(path)) {
            return Fail("Unable to create the lock file " + path + ": " + created.error().message);
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return Fail("The lock file " + path +
                        " exists: another program is changing the file. Try again when it has finished, or delete "
                        "the lock file if no program is running.");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

LockFile::LockFile(LockFile&& other) noexcept
    : path_(std::move(other.path_)), removeOnInterrupt_(std::move(other.removeOnInterrupt_)) {
    other.path_.clear();
    other.removeOnInterrupt_.reset();
}

LockFile::~LockFile() {
    if (!path_.empty()) platform::RemoveFile(path_);
}

}  // namespace file_helpers
