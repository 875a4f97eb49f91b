#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "sdk/common/error.h"
#include "sdk/common/platform/interrupt.h"

namespace file_helpers {

// A lock held by the existence of a file: whoever creates it owns it until
// deleting it. kubectl guards its configuration files this way
// ("<file>.lock"), so a tool that writes them must do the same; for files of
// our own, platform::FileLock (a lock the system drops with the process) is
// the better choice.
class LockFile {
public:
    // Creates the lock file, trying again until `wait` has passed while
    // another program holds it. The error names the lock file; a lock still
    // held at the end says so.
    static Result<LockFile> Acquire(const std::string& path, std::chrono::milliseconds wait);

    LockFile(LockFile&& other) noexcept;
    LockFile& operator=(LockFile&&) = delete;
    LockFile(const LockFile&) = delete;
    LockFile& operator=(const LockFile&) = delete;
    // Deletes the lock file; an interrupt meanwhile deletes it too.
    ~LockFile();

private:
    LockFile(std::string path, platform::OnInterrupt removeOnInterrupt)
        : path_(std::move(path)), removeOnInterrupt_(std::move(removeOnInterrupt)) {}
    std::string path_;
    std::optional<platform::OnInterrupt> removeOnInterrupt_;
};

}  // namespace file_helpers
