#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "sdk/common/platform/files.h"

namespace platform {

// An exclusive advisory lock between processes, held from a successful
// acquire until the object is destroyed. Only processes that take the same
// lock wait for each other; nothing stops a plain reader or writer. Lock a
// file that stays in place: a lock on a file that is later replaced by a
// rename is a lock on the old file.
class FileLock {
public:
    enum class Open { CreateIfMissing, ExistingOnly };

    // Opens the file at path (a missing one is created owner-only, unless
    // ExistingOnly) and waits until the lock is this process's, for at most
    // `wait`: a lock still held by another process then is an error whose
    // HeldElsewhere() is true, so that a program that keeps the lock (or
    // hangs while holding it) cannot hang this one too.
    static FileResult<FileLock> Acquire(const std::string& path, std::chrono::milliseconds wait,
                                        Open open = Open::CreateIfMissing);

    FileLock(FileLock&& other) noexcept;
    FileLock& operator=(FileLock&& other) noexcept;
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    ~FileLock();

private:
    explicit FileLock(std::intptr_t handle) : handle_(handle) {}
    static FileResult<FileLock> open(const std::string& path, Open open);
    // Takes the lock if no other process holds it; false when one does.
    FileResult<bool> tryLock(const std::string& path);
    static FileError heldError(const std::string& path);
    void release();

    std::intptr_t handle_;  // a descriptor, or a HANDLE; -1 when none is held
};

}  // namespace platform
