/*
 * Carries out the platform file operations with Win32 calls on wide paths and turns failures into
 * FileError values that keep the system code. File replacement writes a temporary file beside the
 * target and moves it over the target only once it is completely written; the cleanup of leftovers
 * recognises such files by the same name prefix. Directory replacement takes two moves, with a
 * retry when another process gets in between. The mode arguments are unnamed and have no effect
 * here.
 */
#include "sdk/common/platform/files.h"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <random>
#include <thread>
#include <utility>

#include "sdk/common/platform/interrupt.h"
#include "sdk/common/platform/paths.h"
#include "sdk/common/platform/system_error_win32.h"
#include "sdk/common/platform/wide_text_win32.h"

namespace platform {

namespace {

// The name of ReplaceFileContents' temporary files of target, up to their
// unique part: hidden by the leading dot elsewhere, beside the file, named
// after it.
std::wstring temporaryPrefix(const std::filesystem::path& target) { return L"." + target.filename().wstring() + L".tmp-"; }

// Builds "open <path>: <reason>" and keeps the raw code, which NotFound, PermissionDenied and
// AlreadyExists compare. The code is passed in because further system calls may overwrite the
// value of GetLastError.
FileError errorFrom(DWORD code, std::string_view operation, const std::string& path) {
    const std::string reason = SystemErrorText(code);
    return FileError{static_cast<int>(code), std::string(operation) + " " + path + ": " + reason, reason};
}

// Closes a handle when it goes out of scope.
class Handle {
public:
    explicit Handle(HANDLE handle) : handle_(handle) {}
    // Two copies would close the same handle twice.
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() { Close(); }
    HANDLE Get() const { return handle_; }
    bool Valid() const { return handle_ != INVALID_HANDLE_VALUE; }
    // Returns 0 or the system code. The member is invalidated before the result is known, so a
    // second call, or the destructor after an explicit Close, does nothing.
    DWORD Close() {
        if (!Valid()) return 0;
        const BOOL ok = ::CloseHandle(std::exchange(handle_, INVALID_HANDLE_VALUE));
        return ok ? 0 : ::GetLastError();
    }

private:
    HANDLE handle_;
};

// Returns 0 once all bytes are written, otherwise a system code. WriteFile takes a 32-bit length,
// so the data goes in pieces of at most 1 GiB: 2.5 GiB takes at least three calls. A successful
// call that wrote nothing is turned into an error, as the loop would otherwise never end.
DWORD writeFully(HANDLE handle, std::string_view bytes) {
    while (!bytes.empty()) {
        DWORD written = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
        if (!::WriteFile(handle, bytes.data(), chunk, &written, nullptr)) return ::GetLastError();
        if (written == 0) return ERROR_WRITE_FAULT;
        bytes.remove_prefix(written);
    }
    return 0;
}

// A path whose attributes cannot be read counts as not a directory, whatever the cause.
bool isDirectory(const std::wstring& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Another program (a virus scanner, an editor, the indexer) may hold the file
// open for a moment; replacing it then fails with a sharing violation.
bool isTransient(DWORD code) { return code == ERROR_SHARING_VIOLATION || code == ERROR_ACCESS_DENIED || code == ERROR_LOCK_VIOLATION; }

}  // namespace

// Windows uses the second code when a folder on the way to the file is missing.
bool FileError::NotFound() const { return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND; }

bool FileError::PermissionDenied() const { return code == ERROR_ACCESS_DENIED; }

bool FileError::AlreadyExists() const { return code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS; }

// Also true for a directory.
bool FileExists(const std::string& path) { return ::GetFileAttributesW(Widen(path).c_str()) != INVALID_FILE_ATTRIBUTES; }

void RemoveFile(const std::string& path) { ::DeleteFileW(Widen(path).c_str()); }

unsigned CreationMask() { return 0; }

// Stops at limit bytes without an error, so a longer file comes back cut off. With a limit of
// 100000 the first request is for 65536 bytes and, if that is filled, the next for 34464.
FileResult<std::string> ReadFile(const std::string& path, std::size_t limit) {
    // Sharing everything lets other processes write, rename or delete the file while it is being
    // read.
    Handle file(::CreateFileW(Widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.Valid()) return std::unexpected(errorFrom(::GetLastError(), "open", path));
    std::string content;
    char buffer[64 * 1024];
    while (content.size() < limit) {
        const auto wanted = static_cast<DWORD>(std::min<std::size_t>(sizeof buffer, limit - content.size()));
        DWORD n = 0;
        if (!::ReadFile(file.Get(), buffer, wanted, &n, nullptr)) {
            return std::unexpected(errorFrom(::GetLastError(), "read", path));
        }
        if (n == 0) break;
        content.append(buffer, n);
    }
    return content;
}

FileResult<void> MakeDirectories(const std::string& path, unsigned) {
    if (isDirectory(Widen(path))) return {};
    std::filesystem::path built;
    const std::filesystem::path whole = ToPath(path);
    for (const std::filesystem::path& part : whole) {
        built /= part;
        // These parts only extend the path and are never created. For "C:\a\b" the parts "C:" and
        // "\" are skipped, then "C:\a" and "C:\a\b" are created in turn.
        if (part.empty() || part == "." || part == ".." || part == whole.root_name() || part == whole.root_directory()) {
            continue;
        }
        const std::string dir = FromPath(built);
        const std::wstring wide = built.wstring();
        if (::CreateDirectoryW(wide.c_str(), nullptr)) {
            // Windows does not hide names with a leading dot by itself. Only directories created
            // here get the attribute; existing ones keep theirs.
            if (FromPath(part).starts_with('.')) {
                ::SetFileAttributesW(wide.c_str(), ::GetFileAttributesW(wide.c_str()) | FILE_ATTRIBUTE_HIDDEN);
            }
            continue;
        }
        const DWORD code = ::GetLastError();
        // The directory was there before, or another process has just made it; both are fine.
        if (code == ERROR_ALREADY_EXISTS && isDirectory(wide)) continue;
        // Something other than a directory holds the name, so the code is changed to say that
        // instead of "already exists". The message names the component that failed, not the whole
        // path.
        return std::unexpected(errorFrom(code == ERROR_ALREADY_EXISTS ? ERROR_DIRECTORY : code, "mkdir", dir));
    }
    return {};
}

FileResult<void> ReplaceFileContents(const std::string& path, std::string_view bytes, unsigned) {
    const std::wstring target = Widen(path);
    const DWORD attributes = ::GetFileAttributesW(target.c_str());
    // Checked before a temporary file is made, and reported with the code that PermissionDenied
    // recognises.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
        return std::unexpected(errorFrom(ERROR_ACCESS_DENIED, "open", path));
    }

    const std::filesystem::path targetPath = ToPath(path);
    static unsigned counter = 0;
    // Staying in the target's folder keeps the final move on one volume. The process id and a
    // counter make the name, for example ".config.json.tmp-1234-1", and CREATE_NEW below refuses a
    // name that is already taken.
    const std::filesystem::path temporaryPath =
        targetPath.parent_path() / (temporaryPrefix(targetPath) + std::to_wstring(::GetCurrentProcessId()) + L"-" +
                                    std::to_wstring(++counter));
    const std::wstring temporary = temporaryPath.wstring();
    // Shared for deletion only, so that the console's interrupt handler,
    // which runs on a thread of its own, can take the file away while it
    // is still open here.
    Handle file(::CreateFileW(temporary.c_str(), GENERIC_WRITE, FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.Valid()) return std::unexpected(errorFrom(::GetLastError(), "open", path));
    // The temporary file may hold secrets (the settings hold tokens).
    const OnInterrupt removeTemporary = OnInterrupt::Remove(FromPath(temporaryPath));

    DWORD code = writeFully(file.Get(), bytes);
    // Flushed before the move, so that the new name does not appear ahead of its data on disk.
    if (code == 0 && !::FlushFileBuffers(file.Get())) code = ::GetLastError();
    // The file is closed even after a failed write, but the result of closing counts only when
    // nothing failed earlier.
    if (const DWORD closed = file.Close(); code == 0) code = closed;
    if (code == 0) {
        // A short retry while another process has the old file open.
        for (int attempt = 0;; ++attempt) {
            if (::MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
                code = 0;
                break;
            }
            code = ::GetLastError();
            // Attempts run from 0 to 20, so there are at most 21 moves with 20 pauses of 50 ms,
            // about one second. A lasting access error also uses up that time, as its code cannot
            // be told from a brief one.
            if (!isTransient(code) || attempt == 20) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    if (code != 0) {
        ::DeleteFileW(temporary.c_str());
        // Uses the saved code, since deleting the temporary file may have changed GetLastError. A
        // failed move is reported as "write" too.
        return std::unexpected(errorFrom(code, "write", path));
    }
    return {};
}

void RemoveLeftoverTemporaryFiles(const std::string& path) {
    const std::filesystem::path target = ToPath(path);
    const std::wstring prefix = temporaryPrefix(target);
    std::error_code failed;
    // A bare file name has no parent, so the current directory is searched.
    const std::filesystem::path dir = target.parent_path().empty() ? std::filesystem::path(L".") : target.parent_path();
    // The error_code forms keep the iteration from throwing; a folder that cannot be listed simply
    // ends the loop.
    for (std::filesystem::directory_iterator entries(dir, failed), end; !failed && entries != end;
         entries.increment(failed)) {
        const std::wstring name = entries->path().filename().wstring();
        std::error_code unknown;
        // The size check demands a unique part after the prefix, so the bare prefix is not a
        // match.
        if (name.size() > prefix.size() && name.starts_with(prefix) && entries->is_regular_file(unknown)) {
            ::DeleteFileW(entries->path().c_str());
        }
    }
}

namespace {

// Hands out a raw handle that nothing closes by itself; the caller must pass it on to an owner.
FileResult<HANDLE> openForWriting(const std::string& path, DWORD access, DWORD disposition) {
    HANDLE handle = ::CreateFileW(Widen(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return std::unexpected(errorFrom(::GetLastError(), "open", path));
    return handle;
}

}  // namespace

FileResult<OutputFile> OutputFile::Create(const std::string& path, unsigned) {
    // CREATE_ALWAYS empties a file that already exists.
    FileResult<HANDLE> handle = openForWriting(path, GENERIC_WRITE, CREATE_ALWAYS);
    if (!handle) return std::unexpected(handle.error());
    return OutputFile(reinterpret_cast<std::intptr_t>(*handle), path);
}

FileResult<OutputFile> OutputFile::Append(const std::string& path, unsigned) {
    // With append access alone, each write lands at the current end of the file, and OPEN_ALWAYS
    // keeps what is already there or creates the file.
    FileResult<HANDLE> handle = openForWriting(path, FILE_APPEND_DATA, OPEN_ALWAYS);
    if (!handle) return std::unexpected(handle.error());
    return OutputFile(reinterpret_cast<std::intptr_t>(*handle), path);
}

FileResult<void> OutputFile::Write(std::string_view bytes) {
    if (const DWORD code = writeFully(reinterpret_cast<HANDLE>(handle_), bytes); code != 0) {
        return std::unexpected(errorFrom(code, "write", path_));
    }
    return {};
}

FileResult<void> OutputFile::Close() {
    if (handle_ == ClosedHandle) return {};
    // Marked closed before the result is looked at, so closing again after a failure returns
    // success and does not touch the handle.
    if (!::CloseHandle(reinterpret_cast<HANDLE>(std::exchange(handle_, ClosedHandle)))) {
        return std::unexpected(errorFrom(::GetLastError(), "close", path_));
    }
    return {};
}

FileResult<void> CreateNewFile(const std::string& path, unsigned) {
    // CREATE_NEW makes the existence check and the creation one step, so of two processes asking
    // for the same name only one succeeds.
    Handle file(::CreateFileW(Widen(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.Valid()) return std::unexpected(errorFrom(::GetLastError(), "open", path));
    if (const DWORD code = file.Close(); code != 0) return std::unexpected(errorFrom(code, "close", path));
    return {};
}

FileResult<std::string> MakeUniqueDirectory(const std::string& prefix) {
    static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device random;
    for (int attempt = 0;; ++attempt) {
        std::string path = prefix;
        // The size of the array includes the terminating zero, and subtracting 1 keeps it out of
        // the choice, leaving 62 characters.
        for (int i = 0; i < 6; ++i) path += letters[random() % (sizeof letters - 1)];
        if (::CreateDirectoryW(Widen(path).c_str(), nullptr)) return path;
        const DWORD code = ::GetLastError();
        // Only a taken name is worth another try, up to 101 in all; a missing parent, for
        // instance, fails at once.
        if (code != ERROR_ALREADY_EXISTS || attempt == 100) return std::unexpected(errorFrom(code, "mkdir", path));
    }
}

FileResult<void> ReplaceDirectory(const std::string& from, const std::string& to, const std::string& aside) {
    // Windows cannot exchange two directories in one step: whatever is at
    // `to` is moved aside first, a bounded number of times when other
    // processes keep putting their own there.
    const std::wstring source = Widen(from), target = Widen(to);
    DWORD code = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        // Numbered by attempt, so a directory moved aside in a later round does not collide with
        // an earlier one.
        const std::wstring replaced = Widen(aside) + L"\\" + std::to_wstring(attempt);
        if (!::MoveFileExW(target.c_str(), replaced.c_str(), 0)) {
            code = ::GetLastError();
            // Nothing at the target is no error, as there is then nothing to move aside.
            if (code != ERROR_FILE_NOT_FOUND && code != ERROR_PATH_NOT_FOUND) {
                return std::unexpected(errorFrom(code, "rename", to));
            }
        }
        // Without the replace flag the move fails if another process has filled the target since
        // the step above; the next round then moves that directory aside as well.
        if (::MoveFileExW(source.c_str(), target.c_str(), 0)) return {};
        code = ::GetLastError();
        if (code != ERROR_ALREADY_EXISTS && code != ERROR_FILE_EXISTS && !isTransient(code)) {
            return std::unexpected(errorFrom(code, "rename", from));
        }
    }
    // Reached after 100 rounds, with the code of the last failed move.
    return std::unexpected(errorFrom(code, "rename", from));
}

}  // namespace platform
