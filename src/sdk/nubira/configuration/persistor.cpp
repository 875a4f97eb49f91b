#include "sdk/nubira/configuration/persistor.h"

#include <chrono>
#include <mutex>
#include <set>

#include "sdk/common/file_helpers/file_helpers.h"
#include "sdk/common/platform/file_lock.h"
#include "sdk/common/platform/files.h"
#include "sdk/common/platform/paths.h"
#include "sdk/common/platform/terminal.h"

namespace configuration {

namespace {

constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";

void dropByteOrderMark(std::string& text) {
    if (text.starts_with(ByteOrderMark)) text.erase(0, ByteOrderMark.size());
}

// Our own saves hold a settings file's lock for a few milliseconds. A lock
// held for longer belongs to a program that is stuck or keeps it on
// purpose: waiting for it would hang the command without a word, and
// waiting again for the next save of the same file would only add to the
// delay.
constexpr std::chrono::seconds SettingsLockWait(5);

struct HeldLocks {
    std::mutex mutex;
    std::set<std::string, std::less<>> paths;
};

HeldLocks& heldLocks() {
    static HeldLocks held;
    return held;
}

platform::FileResult<platform::FileLock> acquireLock(const std::string& lockPath, platform::FileLock::Open open) {
    HeldLocks& held = heldLocks();
    std::chrono::milliseconds wait = SettingsLockWait;
    {
        std::lock_guard guard(held.mutex);
        if (held.paths.contains(lockPath)) wait = std::chrono::milliseconds(0);
    }
    auto lock = platform::FileLock::Acquire(lockPath, wait, open);
    if (!lock && lock.error().HeldElsewhere()) {
        std::lock_guard guard(held.mutex);
        held.paths.insert(lockPath);
    }
    return lock;
}

Error lockHeld(const std::string& lockPath) {
    return Error("The settings were not saved: another program holds the lock file " + lockPath +
                 ". Try again when it has finished.");
}

// The lock of a settings file is a file beside it ("config.json.lock"),
// which stays in place while saves replace the settings file by a rename.
// In a directory this process cannot write, no lock file can be made; there
// the settings file can only be overwritten in place, never replaced, so it
// serves as its own lock.
Result<platform::FileLock> lockSettingsFile(const std::string& path) {
    const std::string lockPath = path + ".lock";
    auto lock = acquireLock(lockPath, platform::FileLock::Open::CreateIfMissing);
    if (lock) return std::move(*lock);
    if (lock.error().HeldElsewhere()) return std::unexpected(lockHeld(lockPath));
    if (lock.error().PermissionDenied()) {
        auto own = acquireLock(path, platform::FileLock::Open::ExistingOnly);
        if (own) return std::move(*own);
        if (own.error().HeldElsewhere()) return std::unexpected(lockHeld(path));
    }
    return Fail(lock.error().message);
}

// Keeps a file that is about to be replaced although it does not parse, so
// that the user can recover what it held; says so once per file.
Status keepDamagedFile(const std::string& path, std::string_view content) {
    const std::string copy = path + ".corrupt";
    if (auto kept = platform::ReplaceFileContents(copy, content, platform::OwnerOnlyFileMode); !kept) {
        return Fail("not replacing " + path + ", which is not valid JSON, because no copy of it could be kept: " +
                    kept.error().message);
    }
    static std::mutex mutex;
    static std::set<std::string> announced;
    std::lock_guard lock(mutex);
    if (announced.insert(path).second) {
        platform::WriteAll(platform::StderrFd, "The settings file " + path +
                                                   " was not valid JSON and has been replaced; its content is kept in " +
                                                   copy + "\n");
    }
    return {};
}

Status writeSettingsFile(const std::string& path, std::string_view text) {
    auto written = platform::ReplaceFileContents(path, text, platform::OwnerOnlyFileMode);
    if (!written) return Fail(written.error().message);
    return {};
}

}  // namespace

std::expected<std::string, LoadError> ReadSettingsFile(const std::string& path) {
    auto content = platform::ReadFile(path);
    if (content) {
        dropByteOrderMark(*content);
        return std::move(*content);
    }
    const platform::FileError& e = content.error();
    const LoadFailure failure = e.NotFound()           ? LoadFailure::Missing
                                : e.PermissionDenied() ? LoadFailure::PermissionDenied
                                                       : LoadFailure::Unreadable;
    return std::unexpected(LoadError{failure, Error(e.message)});
}

Status UpdateSettingsFile(const std::string& path, const Persistor::Updater& make) {
    auto lock = lockSettingsFile(path);
    if (!lock) return std::unexpected(lock.error());
    // Saves run under this lock alone, so a temporary file found now is
    // the remains of a save that was killed; it may hold tokens.
    platform::RemoveLeftoverTemporaryFiles(path);
    // Afresh: another process may have saved since this one read the file.
    auto onDisk = platform::ReadFile(path);
    if (!onDisk && !onDisk.error().NotFound()) return Fail(onDisk.error().message);
    std::optional<std::string> current;
    bool damaged = false;
    if (onDisk) {
        std::string text = *onDisk;
        dropByteOrderMark(text);
        if (HoldsObject(text)) current = std::move(text);
        else damaged = text.find_first_not_of(" \t\r\n") != std::string::npos;
    }
    const std::string replacement = make(current);
    if (damaged) {
        if (auto kept = keepDamagedFile(path, *onDisk); !kept) return kept;
    }
    return writeSettingsFile(path, replacement);
}

bool DiskPersistor::Exists() { return file_helpers::FileExists(filePath_); }

std::expected<std::string, LoadError> DiskPersistor::Read() { return ReadSettingsFile(filePath_); }

Status DiskPersistor::Update(const Updater& make) {
    if (!file_helpers::FileExists(filePath_)) {
        const std::string dir = platform::ParentPath(filePath_);
        if (!dir.empty()) {
            if (auto made = platform::MakeDirectories(dir, platform::OwnerOnlyDirectoryMode); !made) {
                return Fail(made.error().message);
            }
        }
    }
    return UpdateSettingsFile(filePath_, make);
}

}  // namespace configuration
