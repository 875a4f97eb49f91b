#include "sdk/common/platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <utility>

#include "sdk/common/platform/interrupt.h"
#include "sdk/common/platform/write_fully_posix.h"

namespace platform {

namespace {

FileError errorFrom(int code, std::string_view operation, const std::string& path) {
    const std::string reason = std::strerror(code);
    return FileError{code, std::string(operation) + " " + path + ": " + reason, reason};
}

// Closes a descriptor when it goes out of scope.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    int Get() const { return fd_; }
    // Closes now and reports the error, which for some file systems is the
    // first sign that the data did not reach the disk.
    int Close() {
        const int rc = ::close(fd_);
        fd_ = -1;
        return rc == 0 ? 0 : errno;
    }

private:
    int fd_;
};

void syncDirectory(const std::string& dir) {
    FileDescriptor fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.Get() >= 0) ::fsync(fd.Get());
}

std::string directoryOf(const std::string& path) {
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    return parent.empty() ? "." : parent.string();
}

// The name of ReplaceFileContents' temporary files of target, up to their
// random part: hidden, beside the file, named after it.
std::string temporaryPrefix(const std::string& target) {
    return "." + std::filesystem::path(target).filename().string() + ".tmp-";
}

// Where the bytes must go: the file itself, or the file a link points to.
std::string resolveLink(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    std::error_code ec;
    const std::filesystem::path target = std::filesystem::weakly_canonical(path, ec);
    return ec ? path : target.string();
}

// Used only when no temporary file can be made beside an existing file (a
// read-only directory holding a writable file): overwrite in place.
FileResult<void> overwriteInPlace(const std::string& path, std::string_view bytes, unsigned mode) {
    FileDescriptor fd(::open(path.c_str(), O_WRONLY | O_CLOEXEC));
    if (fd.Get() < 0) return std::unexpected(errorFrom(errno, "open", path));
    int code = WriteFully(fd.Get(), bytes);
    if (code == 0 && ::ftruncate(fd.Get(), static_cast<off_t>(bytes.size())) != 0) code = errno;
    if (code == 0 && ::fsync(fd.Get()) != 0) code = errno;
    if (code == 0) ::fchmod(fd.Get(), mode);
    if (code == 0) code = fd.Close();
    if (code != 0) return std::unexpected(errorFrom(code, "write", path));
    return {};
}

}  // namespace

int WriteFully(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (n == 0) return EIO;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return 0;
}

bool FileError::NotFound() const { return code == ENOENT; }

bool FileError::PermissionDenied() const { return code == EACCES || code == EPERM; }

bool FileError::AlreadyExists() const { return code == EEXIST; }

FileResult<std::string> ReadFile(const std::string& path, std::size_t limit) {
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.Get() < 0) return std::unexpected(errorFrom(errno, "open", path));
    // Read straight into the result, sized by the file's length (one byte
    // more, to see the end at once); a file that grows meanwhile is still
    // read to its end.
    struct stat st {};
    std::size_t capacity = 4096;
    if (::fstat(fd.Get(), &st) == 0 && S_ISREG(st.st_mode)) capacity = static_cast<std::size_t>(st.st_size) + 1;
    capacity = std::min(capacity, limit);
    std::string content;
    for (;;) {
        const std::size_t used = content.size();
        if (used == limit) break;
        if (used == capacity) capacity = std::min(capacity * 2, limit);
        content.resize(capacity);
        const ssize_t n = ::read(fd.Get(), content.data() + used, capacity - used);
        content.resize(used + static_cast<std::size_t>(std::max<ssize_t>(n, 0)));
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(errorFrom(errno, "read", path));
        }
        if (n == 0) break;
    }
    return content;
}

bool FileExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

void RemoveFile(const std::string& path) { ::unlink(path.c_str()); }

unsigned CreationMask() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

FileResult<OutputFile> OutputFile::Create(const std::string& path, unsigned mode) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, static_cast<mode_t>(mode));
    if (fd < 0) return std::unexpected(errorFrom(errno, "open", path));
    return OutputFile(fd, path);
}

FileResult<OutputFile> OutputFile::Append(const std::string& path, unsigned mode) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, static_cast<mode_t>(mode));
    if (fd < 0) return std::unexpected(errorFrom(errno, "open", path));
    return OutputFile(fd, path);
}

FileResult<void> OutputFile::Write(std::string_view bytes) {
    if (const int code = WriteFully(static_cast<int>(handle_), bytes); code != 0) {
        return std::unexpected(errorFrom(code, "write", path_));
    }
    return {};
}

FileResult<void> OutputFile::Close() {
    if (handle_ == ClosedHandle) return {};
    if (::close(static_cast<int>(std::exchange(handle_, ClosedHandle))) != 0) {
        return std::unexpected(errorFrom(errno, "close", path_));
    }
    return {};
}

FileResult<void> MakeDirectories(const std::string& path, unsigned mode) {
    // Nearly always the directory is there already: one look instead of a
    // mkdir and a stat for every part of the path.
    struct stat existing {};
    if (::stat(path.c_str(), &existing) == 0 && S_ISDIR(existing.st_mode)) return {};
    std::filesystem::path built;
    for (const std::filesystem::path& part : std::filesystem::path(path)) {
        built /= part;
        if (part.empty() || part == "/" || part == "." || part == "..") continue;
        const std::string dir = built.string();
        if (::mkdir(dir.c_str(), mode) == 0) {
            // mkdir applies the umask; set the mode asked for.
            if (::chmod(dir.c_str(), mode) != 0) return std::unexpected(errorFrom(errno, "chmod", dir));
            continue;
        }
        const int code = errno;
        struct stat st {};
        if (code == EEXIST && ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
        return std::unexpected(errorFrom(code == EEXIST ? ENOTDIR : code, "mkdir", dir));
    }
    return {};
}

FileResult<void> ReplaceFileContents(const std::string& path, std::string_view bytes, unsigned mode) {
    const std::string target = resolveLink(path);
    struct stat old {};
    const bool exists = ::stat(target.c_str(), &old) == 0;
    if (exists && ::access(target.c_str(), W_OK) != 0) return std::unexpected(errorFrom(errno, "open", path));

    const std::string dir = directoryOf(target);
    std::string temporary = dir + "/" + temporaryPrefix(target) + "XXXXXX";
    FileDescriptor fd(::mkostemp(temporary.data(), O_CLOEXEC));
    if (fd.Get() < 0) {
        const int code = errno;
        if (exists && (code == EACCES || code == EPERM)) return overwriteInPlace(target, bytes, mode);
        return std::unexpected(errorFrom(code, "open", path));
    }
    // The temporary file may hold secrets (the settings hold tokens): an
    // interrupt takes it away. One that arrives before the guard is in
    // place leaves it for RemoveLeftoverTemporaryFiles.
    const OnInterrupt removeTemporary = OnInterrupt::Remove(temporary);
    // The new file belongs to whoever runs this (root under sudo): it takes
    // the old one's owner and group, as a write in place would leave them.
    // When that is not allowed, the file is written in place instead.
    struct stat made {};
    if (exists && ::fstat(fd.Get(), &made) == 0 && (made.st_uid != old.st_uid || made.st_gid != old.st_gid) &&
        ::fchown(fd.Get(), old.st_uid, old.st_gid) != 0) {
        static_cast<void>(fd.Close());
        ::unlink(temporary.c_str());
        return overwriteInPlace(target, bytes, mode);
    }
    int code = ::fchmod(fd.Get(), mode) == 0 ? 0 : errno;
    if (code == 0) code = WriteFully(fd.Get(), bytes);
    if (code == 0 && ::fsync(fd.Get()) != 0) code = errno;
    if (code == 0) code = fd.Close();
    if (code == 0 && ::rename(temporary.c_str(), target.c_str()) != 0) code = errno;
    if (code != 0) ::unlink(temporary.c_str());
    if (code != 0) return std::unexpected(errorFrom(code, "write", path));
    syncDirectory(dir);
    return {};
}

void RemoveLeftoverTemporaryFiles(const std::string& path) {
    const std::string target = resolveLink(path);
    const std::string prefix = temporaryPrefix(target);
    DIR* entries = ::opendir(directoryOf(target).c_str());
    if (entries == nullptr) return;
    const int dir = ::dirfd(entries);
    while (const dirent* entry = ::readdir(entries)) {
        const std::string_view name = entry->d_name;
        if (!name.starts_with(prefix) || name.size() == prefix.size()) continue;
        struct stat st {};
        if (::fstatat(dir, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode)) {
            ::unlinkat(dir, entry->d_name, 0);
        }
    }
    ::closedir(entries);
}

FileResult<void> CreateNewFile(const std::string& path, unsigned mode) {
    FileDescriptor fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
    if (fd.Get() < 0) return std::unexpected(errorFrom(errno, "open", path));
    // open applies the umask; set the mode asked for.
    if (::fchmod(fd.Get(), mode) != 0) return std::unexpected(errorFrom(errno, "chmod", path));
    if (const int code = fd.Close(); code != 0) return std::unexpected(errorFrom(code, "close", path));
    return {};
}

FileResult<std::string> MakeUniqueDirectory(const std::string& prefix) {
    std::string path = prefix + "XXXXXX";
    if (::mkdtemp(path.data()) == nullptr) return std::unexpected(errorFrom(errno, "mkdir", path));
    return path;
}

FileResult<void> ReplaceDirectory(const std::string& from, const std::string& to, const std::string& aside) {
    // Another process may put its own directory at `to` between any two
    // steps; then that one is moved aside too, a bounded number of times.
    constexpr int attempts = 100;
    bool exchangeWorks = true;
    int code = 0;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        const std::string replaced = aside + "/" + std::to_string(attempt);
        if (exchangeWorks) {
            if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_EXCHANGE) == 0) {
                // The old content is now at `from`.
                if (::rename(from.c_str(), replaced.c_str()) != 0) {
                    return std::unexpected(errorFrom(errno, "rename", from));
                }
                return {};
            }
            code = errno;
            // Some file systems cannot exchange; fall back to two renames.
            if (code == EINVAL || code == ENOSYS || code == ENOTSUP) exchangeWorks = false;
            else if (code != ENOENT) return std::unexpected(errorFrom(code, "rename", from));
        } else if (::rename(to.c_str(), replaced.c_str()) != 0 && errno != ENOENT) {
            return std::unexpected(errorFrom(errno, "rename", to));
        }
        // Nothing at `to` (any more): a plain rename, which fails if another
        // directory has just arrived there.
        if (::rename(from.c_str(), to.c_str()) == 0) return {};
        code = errno;
        if (code != EEXIST && code != ENOTEMPTY && code != ENOTDIR && code != EISDIR) {
            return std::unexpected(errorFrom(code, "rename", from));
        }
    }
    return std::unexpected(errorFrom(code, "rename", from));
}

}  // namespace platform
