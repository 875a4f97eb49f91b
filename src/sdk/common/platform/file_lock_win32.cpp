#include <windows.h>

#include "sdk/common/platform/file_lock.h"
#include "sdk/common/platform/system_error_win32.h"
#include "sdk/common/platform/wide_text_win32.h"

namespace platform {

namespace {

FileError lockError(DWORD code, const char* operation, const std::string& path) {
    const std::string reason = systemErrorText(code);
    return FileError{static_cast<int>(code), std::string(operation) + " " + path + ": " + reason, reason};
}

}  // namespace

FileResult<FileLock> FileLock::acquire(const std::string& path, Open open) {
    const DWORD access = open == Open::CreateIfMissing ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ;
    const DWORD disposition = open == Open::CreateIfMissing ? OPEN_ALWAYS : OPEN_EXISTING;
    // Other processes may open, replace and delete the file meanwhile; the
    // lock is on the byte range only.
    HANDLE handle = ::CreateFileW(widen(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return std::unexpected(lockError(::GetLastError(), "open", path));
    FileLock lock(reinterpret_cast<std::intptr_t>(handle));
    OVERLAPPED whole{};
    if (!::LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole)) {
        return std::unexpected(lockError(::GetLastError(), "lock", path));
    }
    return lock;
}

void FileLock::release() {
    // Closing the handle drops the lock.
    if (handle_ != -1) ::CloseHandle(reinterpret_cast<HANDLE>(handle_));
    handle_ = -1;
}

}  // namespace platform
