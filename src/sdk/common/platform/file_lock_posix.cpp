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

FileResult<FileLock> FileLock::acquire(const std::string& path, Open open) {
    // Not inherited by child processes, which would otherwise keep the lock
    // held after this process lets go of it.
    const int flags = open == Open::CreateIfMissing ? O_RDWR | O_CREAT | O_CLOEXEC : O_RDONLY | O_CLOEXEC;
    const int fd = ::open(path.c_str(), flags, ownerOnlyFileMode);
    if (fd < 0) return std::unexpected(lockError(errno, "open", path));
    FileLock lock(fd);
    while (::flock(fd, LOCK_EX) != 0) {
        if (errno != EINTR) return std::unexpected(lockError(errno, "lock", path));
    }
    return lock;
}

void FileLock::release() {
    // Closing the only descriptor of the open file drops the lock.
    if (handle_ >= 0) ::close(static_cast<int>(handle_));
    handle_ = -1;
}

}  // namespace platform
