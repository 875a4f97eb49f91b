#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "sdk/common/platform/file_lock.h"

namespace platform {

namespace {

FileError lockError(int code, const char* operation, const std::string& path) {
    return FileError{code, std::string(operation) + " " + path + ": " + std::strerror(code)};
}

}  // namespace

bool FileError::HeldElsewhere() const { return code == EWOULDBLOCK; }

FileError FileLock::heldError(const std::string& path) {
    return FileError{EWOULDBLOCK, "lock " + path + ": held by another program", "held by another program"};
}

FileResult<FileLock> FileLock::open(const std::string& path, Open open) {
    // Not inherited by child processes, which would otherwise keep the lock
    // held after this process lets go of it.
    const int flags = open == Open::CreateIfMissing ? O_RDWR | O_CREAT | O_CLOEXEC : O_RDONLY | O_CLOEXEC;
    const int fd = ::open(path.c_str(), flags, OwnerOnlyFileMode);
    if (fd < 0) return std::unexpected(lockError(errno, "open", path));
    return FileLock(fd);
}

FileResult<bool> FileLock::tryLock(const std::string& path) {
    while (::flock(static_cast<int>(handle_), LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK) return false;
        if (errno != EINTR) return std::unexpected(lockError(errno, "lock", path));
    }
    return true;
}

void FileLock::release() {
    // Closing the only descriptor of the open file drops the lock.
    if (handle_ >= 0) ::close(static_cast<int>(handle_));
    handle_ = -1;
}

}  // namespace platform
