#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <utility>

namespace platform {

// Settings hold tokens: directories and files are for the owner only,
// whatever the process umask. Windows has no mode bits: there the profile
// folder's access list keeps other users out, and modes are ignored.
inline constexpr unsigned OwnerOnlyDirectoryMode = 0700;
inline constexpr unsigned OwnerOnlyFileMode = 0600;

// A failed file operation: the system's error number (errno, or Windows'
// error code) and a message naming the operation and the path
// ("open /a/b: Permission denied").
struct FileError {
    int code = 0;
    std::string message;
    std::string reason;  // the system's text alone ("Permission denied")

    bool NotFound() const;
    bool AlreadyExists() const;
    bool PermissionDenied() const;
    // Another process held a lock (FileLock) for longer than the caller would wait.
    bool HeldElsewhere() const;
};

template <class T>
using FileResult = std::expected<T, FileError>;

// The whole content of a file, or no more than its first limit bytes.
FileResult<std::string> ReadFile(const std::string& path, std::size_t limit = SIZE_MAX);

// True when the path names an existing file or directory.
bool FileExists(const std::string& path);

// Removes a file; a missing file is no error.
void RemoveFile(const std::string& path);

// Creates the directory and its missing parents; each one created gets
// exactly `mode`. Existing directories are left as they are. On Windows,
// where a leading dot hides nothing, a created directory whose name starts
// with "." (".nubira", ".cf") gets the hidden attribute instead.
FileResult<void> MakeDirectories(const std::string& path, unsigned mode);

// The permission bits the process takes away from files it creates (the
// umask); 0 where there is no such thing.
unsigned CreationMask();

// A file open for writing, closed when it goes out of scope.
class OutputFile {
public:
    // Creates the file with `mode` (less the umask), or empties an existing one.
    static FileResult<OutputFile> Create(const std::string& path, unsigned mode);
    // Opens the file for appending, creating it with `mode` when missing.
    static FileResult<OutputFile> Append(const std::string& path, unsigned mode);

    OutputFile(OutputFile&& other) noexcept;
    OutputFile& operator=(OutputFile&& other) noexcept;
    ~OutputFile();

    // Writes all of `bytes`, retrying short and interrupted writes.
    FileResult<void> Write(std::string_view bytes);
    // Closes now; a failed close can mean lost data, so it is reported.
    FileResult<void> Close();

private:
    // A descriptor, or a Windows handle; -1 once closed.
    static constexpr std::intptr_t ClosedHandle = -1;
    OutputFile(std::intptr_t handle, std::string path) : handle_(handle), path_(std::move(path)) {}
    std::intptr_t handle_;
    std::string path_;
};

// Replaces the file's content with `bytes` so that a crash at any moment
// leaves either the old or the new content, never a truncated file: the bytes
// go to a temporary file in the same directory, which is flushed to disk and
// renamed over the old one. The file ends up with exactly `mode`. A symbolic
// link is followed, so the file it points to is replaced. A file that exists
// but is not writable is refused, as a plain write would be.
// The temporary file is removed when an interrupt ends the process
// meanwhile (OnInterrupt).
FileResult<void> ReplaceFileContents(const std::string& path, std::string_view bytes, unsigned mode);

// Removes the temporary files that ReplaceFileContents of path left beside
// it when its process was killed in the middle of a save. Only for a caller
// that keeps every other writer of path away meanwhile (under the file's
// lock): a temporary file of a save in progress looks the same.
void RemoveLeftoverTemporaryFiles(const std::string& path);

// Creates a file that did not exist before, with exactly `mode`; an existing
// file or link at path is an error, so nothing else is ever overwritten.
FileResult<void> CreateNewFile(const std::string& path, unsigned mode);

// Creates a new owner-only directory whose name is `prefix` followed by
// random characters, and returns its path. It never existed before, so it
// belongs to this call alone.
FileResult<std::string> MakeUniqueDirectory(const std::string& prefix);

// Moves the directory `from` to `to`. Whatever was at `to` (a directory, a
// file or a link) is moved into the directory `aside`, which must be the
// caller's own and on the same file system, for the caller to remove. Where the system can, the two
// are exchanged in one step, so `to` is never missing or half-filled; when
// other processes replace `to` at the same time, each one succeeds and the
// directory moved in last stays.
FileResult<void> ReplaceDirectory(const std::string& from, const std::string& to, const std::string& aside);

}  // namespace platform
