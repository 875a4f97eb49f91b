#include "sdk/common/platform/file_lock.h"

#include <algorithm>
#include <thread>
#include <utility>

namespace platform {

FileResult<FileLock> FileLock::Acquire(const std::string& path, std::chrono::milliseconds wait, Open open) {
    FileResult<FileLock> lock = FileLock::open(path, open);
    if (!lock) return lock;
    // The system's waiting lock calls cannot be given a time limit, so the
    // lock is tried again and again: soon at first, since the other holders
    // are mostly saves of a few milliseconds.
    const auto deadline = std::chrono::steady_clock::now() + wait;
    std::chrono::milliseconds pause(5);
    for (;;) {
        FileResult<bool> taken = lock->tryLock(path);
        if (!taken) return std::unexpected(taken.error());
        if (*taken) return lock;
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) return std::unexpected(heldError(path));
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(pause, deadline - now));
        pause = std::min(pause * 2, std::chrono::milliseconds(100));
    }
}

FileLock::FileLock(FileLock&& other) noexcept : handle_(std::exchange(other.handle_, -1)) {}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
    if (this != &other) {
        release();
        handle_ = std::exchange(other.handle_, -1);
    }
    return *this;
}

FileLock::~FileLock() { release(); }

}  // namespace platform
