/*
 * Implements FileLock with LockFileEx on a handle that the object owns. Acquire opens the file
 * once, then calls tryLock until it succeeds, fails or runs out of time. A lock held elsewhere is
 * an ordinary false from tryLock and becomes an error only through heldError.
 */
#include <windows.h>

#include "sdk/common/platform/file_lock.h"
#include "sdk/common/platform/system_error_win32.h"
#include "sdk/common/platform/wide_text_win32.h"

namespace platform {

namespace {

FileError lockError(DWORD code, const char* operation, const std::string& path) {
    const std::string reason = SystemErrorText(code);
    return FileError{static_cast<int>(code), std::string(operation) + " " + path + ": " + reason, reason};
}

}  // namespace

// Matches the code that heldError stores, so a timed-out Acquire can be told from other failures.
bool FileError::HeldElsewhere() const { return code == ERROR_LOCK_VIOLATION; }

FileError FileLock::heldError(const std::string& path) {
    return FileError{ERROR_LOCK_VIOLATION, "lock " + path + ": held by another program", "held by another program"};
}

FileResult<FileLock> FileLock::open(const std::string& path, Open open) {
    // ExistingOnly asks for read access alone, which is enough for LockFileEx and also works on a
    // file the caller may not write.
    const DWORD access = open == Open::CreateIfMissing ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ;
    const DWORD disposition = open == Open::CreateIfMissing ? OPEN_ALWAYS : OPEN_EXISTING;
    // Other processes may open, replace and delete the file meanwhile; the
    // lock is on the byte range only.
    HANDLE handle = ::CreateFileW(Widen(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return std::unexpected(lockError(::GetLastError(), "open", path));
    return FileLock(reinterpret_cast<std::intptr_t>(handle));
}

FileResult<bool> FileLock::tryLock(const std::string& path) {
    // The zeroed offset starts the range at byte 0. A range may reach past the end of the file, so
    // a newly created empty file can be locked too.
    OVERLAPPED whole{};
    if (::LockFileEx(reinterpret_cast<HANDLE>(handle_), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD,
                     MAXDWORD, &whole)) {
        return true;
    }
    const DWORD code = ::GetLastError();
    if (code == ERROR_LOCK_VIOLATION) return false;
    return std::unexpected(lockError(code, "lock", path));
}

void FileLock::release() {
    // Closing the handle drops the lock.
    if (handle_ != -1) ::CloseHandle(reinterpret_cast<HANDLE>(handle_));
    // Makes a second release do nothing.
    handle_ = -1;
}

}  // namespace platform
