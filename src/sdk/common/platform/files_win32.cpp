#include "sdk/common/platform/files.h"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <random>
#include <thread>
#include <utility>

#include "sdk/common/platform/paths.h"
#include "sdk/common/platform/system_error_win32.h"
#include "sdk/common/platform/wide_text_win32.h"

namespace platform {

namespace {

FileError errorFrom(DWORD code, std::string_view operation, const std::string& path) {
    const std::string reason = systemErrorText(code);
    return FileError{static_cast<int>(code), std::string(operation) + " " + path + ": " + reason, reason};
}

// Closes a handle when it goes out of scope.
class Handle {
public:
    explicit Handle(HANDLE handle) : handle_(handle) {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() { close(); }
    HANDLE get() const { return handle_; }
    bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
    DWORD close() {
        if (!valid()) return 0;
        const BOOL ok = ::CloseHandle(std::exchange(handle_, INVALID_HANDLE_VALUE));
        return ok ? 0 : ::GetLastError();
    }

private:
    HANDLE handle_;
};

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

bool isDirectory(const std::wstring& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Another program (a virus scanner, an editor, the indexer) may hold the file
// open for a moment; replacing it then fails with a sharing violation.
bool isTransient(DWORD code) { return code == ERROR_SHARING_VIOLATION || code == ERROR_ACCESS_DENIED || code == ERROR_LOCK_VIOLATION; }

}  // namespace

bool FileError::notFound() const { return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND; }

bool FileError::permissionDenied() const { return code == ERROR_ACCESS_DENIED; }

bool FileError::alreadyExists() const { return code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS; }

bool fileExists(const std::string& path) { return ::GetFileAttributesW(widen(path).c_str()) != INVALID_FILE_ATTRIBUTES; }

void removeFile(const std::string& path) { ::DeleteFileW(widen(path).c_str()); }

unsigned creationMask() { return 0; }

FileResult<std::string> readFile(const std::string& path, std::size_t limit) {
    Handle file(::CreateFileW(widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) return std::unexpected(errorFrom(::GetLastError(), "open", path));
    std::string content;
    char buffer[64 * 1024];
    while (content.size() < limit) {
        const auto wanted = static_cast<DWORD>(std::min<std::size_t>(sizeof buffer, limit - content.size()));
        DWORD n = 0;
        if (!::ReadFile(file.get(), buffer, wanted, &n, nullptr)) {
            return std::unexpected(errorFrom(::GetLastError(), "read", path));
        }
        if (n == 0) break;
        content.append(buffer, n);
    }
    return content;
}

FileResult<void> makeDirectories(const std::string& path, unsigned) {
    if (isDirectory(widen(path))) return {};
    std::filesystem::path built;
    const std::filesystem::path whole = toPath(path);
    for (const std::filesystem::path& part : whole) {
        built /= part;
        if (part.empty() || part == "." || part == ".." || part == whole.root_name() || part == whole.root_directory()) {
            continue;
        }
        const std::string dir = fromPath(built);
        const std::wstring wide = built.wstring();
        if (::CreateDirectoryW(wide.c_str(), nullptr)) {
            if (fromPath(part).starts_with('.')) {
                ::SetFileAttributesW(wide.c_str(), ::GetFileAttributesW(wide.c_str()) | FILE_ATTRIBUTE_HIDDEN);
            }
            continue;
        }
        const DWORD code = ::GetLastError();
        if (code == ERROR_ALREADY_EXISTS && isDirectory(wide)) continue;
        return std::unexpected(errorFrom(code == ERROR_ALREADY_EXISTS ? ERROR_DIRECTORY : code, "mkdir", dir));
    }
    return {};
}

FileResult<void> replaceFile(const std::string& path, std::string_view bytes, unsigned) {
    const std::wstring target = widen(path);
    const DWORD attributes = ::GetFileAttributesW(target.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
        return std::unexpected(errorFrom(ERROR_ACCESS_DENIED, "open", path));
    }

    const std::filesystem::path targetPath = toPath(path);
    static unsigned counter = 0;
    const std::filesystem::path temporaryPath =
        targetPath.parent_path() / (L"." + targetPath.filename().wstring() + L".tmp-" +
                                    std::to_wstring(::GetCurrentProcessId()) + L"-" + std::to_wstring(++counter));
    const std::wstring temporary = temporaryPath.wstring();
    Handle file(::CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) return std::unexpected(errorFrom(::GetLastError(), "open", path));

    DWORD code = writeFully(file.get(), bytes);
    if (code == 0 && !::FlushFileBuffers(file.get())) code = ::GetLastError();
    if (const DWORD closed = file.close(); code == 0) code = closed;
    if (code == 0) {
        // A short retry while another process has the old file open.
        for (int attempt = 0;; ++attempt) {
            if (::MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
                code = 0;
                break;
            }
            code = ::GetLastError();
            if (!isTransient(code) || attempt == 20) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    if (code != 0) {
        ::DeleteFileW(temporary.c_str());
        return std::unexpected(errorFrom(code, "write", path));
    }
    return {};
}

namespace {

FileResult<HANDLE> openForWriting(const std::string& path, DWORD access, DWORD disposition) {
    HANDLE handle = ::CreateFileW(widen(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return std::unexpected(errorFrom(::GetLastError(), "open", path));
    return handle;
}

}  // namespace

FileResult<OutputFile> OutputFile::create(const std::string& path, unsigned) {
    FileResult<HANDLE> handle = openForWriting(path, GENERIC_WRITE, CREATE_ALWAYS);
    if (!handle) return std::unexpected(handle.error());
    return OutputFile(reinterpret_cast<std::intptr_t>(*handle), path);
}

FileResult<OutputFile> OutputFile::append(const std::string& path, unsigned) {
    FileResult<HANDLE> handle = openForWriting(path, FILE_APPEND_DATA, OPEN_ALWAYS);
    if (!handle) return std::unexpected(handle.error());
    return OutputFile(reinterpret_cast<std::intptr_t>(*handle), path);
}

FileResult<void> OutputFile::write(std::string_view bytes) {
    if (const DWORD code = writeFully(reinterpret_cast<HANDLE>(handle_), bytes); code != 0) {
        return std::unexpected(errorFrom(code, "write", path_));
    }
    return {};
}

FileResult<void> OutputFile::close() {
    if (handle_ == ClosedHandle) return {};
    if (!::CloseHandle(reinterpret_cast<HANDLE>(std::exchange(handle_, ClosedHandle)))) {
        return std::unexpected(errorFrom(::GetLastError(), "close", path_));
    }
    return {};
}

FileResult<void> createNewFile(const std::string& path, unsigned) {
    Handle file(::CreateFileW(widen(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) return std::unexpected(errorFrom(::GetLastError(), "open", path));
    if (const DWORD code = file.close(); code != 0) return std::unexpected(errorFrom(code, "close", path));
    return {};
}

FileResult<std::string> makeUniqueDirectory(const std::string& prefix) {
    static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device random;
    for (int attempt = 0;; ++attempt) {
        std::string path = prefix;
        for (int i = 0; i < 6; ++i) path += letters[random() % (sizeof letters - 1)];
        if (::CreateDirectoryW(widen(path).c_str(), nullptr)) return path;
        const DWORD code = ::GetLastError();
        if (code != ERROR_ALREADY_EXISTS || attempt == 100) return std::unexpected(errorFrom(code, "mkdir", path));
    }
}

FileResult<void> replaceDirectory(const std::string& from, const std::string& to, const std::string& aside) {
    // Windows cannot exchange two directories in one step: whatever is at
    // `to` is moved aside first, a bounded number of times when other
    // processes keep putting their own there.
    const std::wstring source = widen(from), target = widen(to);
    DWORD code = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::wstring replaced = widen(aside) + L"\\" + std::to_wstring(attempt);
        if (!::MoveFileExW(target.c_str(), replaced.c_str(), 0)) {
            code = ::GetLastError();
            if (code != ERROR_FILE_NOT_FOUND && code != ERROR_PATH_NOT_FOUND) {
                return std::unexpected(errorFrom(code, "rename", to));
            }
        }
        if (::MoveFileExW(source.c_str(), target.c_str(), 0)) return {};
        code = ::GetLastError();
        if (code != ERROR_ALREADY_EXISTS && code != ERROR_FILE_EXISTS && !isTransient(code)) {
            return std::unexpected(errorFrom(code, "rename", from));
        }
    }
    return std::unexpected(errorFrom(code, "rename", from));
}

}  // namespace platform
