/*
 * Extracts a zip archive into a directory through libzip functions reached by a table loaded at
 * run time. For each entry in archive order, unzip asks describe for its name, kind and permission
 * bits, has pathInside turn the name into a path below the destination, and then creates a
 * directory or calls extractFile. The first failure ends the run, and entries extracted before it
 * stay on disk. Small owner types close the archive, the open entry and the output file on every
 * return path.
 */
#include "plugin/resources/unzip.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "plugin/resources/zip_library.h"
#include "sdk/common/platform/files.h"

namespace resources {

namespace {

// Discarding closes the archive without writing anything back. A unique_ptr does not call its
// deleter on null, so a failed open needs no special case.
struct ArchiveCloser {
    const ZipLibrary* zip;
    void operator()(zip_t* archive) const { zip->discard(archive); }
};
using Archive = std::unique_ptr<zip_t, ArchiveCloser>;

struct EntryCloser {
    const ZipLibrary* zip;
    void operator()(zip_file_t* entry) const { zip->fclose(entry); }
};
using EntryData = std::unique_ptr<zip_file_t, EntryCloser>;

// Owns the descriptor. The destructor closes it on error returns, while the success path calls
// close() to learn the result; that call sets fd_ to -1, so it is not closed twice.
class OutputFile {
public:
    explicit OutputFile(int fd) : fd_(fd) {}
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile() {
        if (fd_ >= 0) ::close(fd_);
    }

    bool write(const char* data, std::size_t size) {
        while (size > 0) {
            // A write may take only part of the data or be interrupted by a signal, so the loop
            // goes on from where it stopped. A result of 0 counts as failure, as it would
            // otherwise repeat forever.
            const ssize_t n = ::write(fd_, data, size);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            data += n;
            size -= static_cast<std::size_t>(n);
        }
        return true;
    }

    // A failed close can mean lost data, so it is reported.
    bool close() { return ::close(std::exchange(fd_, -1)) == 0; }

private:
    int fd_;
};

// Reads errno, so it must be called before anything else can change it.
std::string systemError(const std::string& operation, const std::string& path) {
    return operation + " " + path + ": " + std::strerror(errno);
}


// The entry's path relative to the destination, with "." and ".." resolved,
// or nothing when it is absolute or climbs above the destination.
std::optional<std::string> pathInside(std::string_view name) {
    if (name.starts_with('/')) return std::nullopt;
    std::vector<std::string_view> parts;
    while (!name.empty()) {
        const std::size_t slash = name.find('/');
        const std::string_view part = name.substr(0, slash);
        name = slash == std::string_view::npos ? std::string_view() : name.substr(slash + 1);
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            // "a/../b" gives "b", but in "a/../../b" the second ".." finds no part left to remove
            // and the name is refused.
            if (parts.empty()) return std::nullopt;
            parts.pop_back();
            continue;
        }
        parts.push_back(part);
    }
    std::string path;
    for (std::string_view part : parts) {
        if (!path.empty()) path += '/';
        path += part;
    }
    return path;
}

// Permission bits that let the owner enter a directory and create entries in
// it, and let whoever may read it also enter it.
mode_t enterable(mode_t bits) { return bits | 0700 | ((bits & 0444) >> 2); }

// Extracted entries get the archive's bits less the process umask, as files
// created by any other tool would.
mode_t processUmask() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

void makeDirectories(const std::string& path, mode_t bits) {
    (void)platform::makeDirectories(path, bits & ~processUmask());
}

// What unzip needs to know of an entry: the name as stored, and bits that already have a default
// where the archive gives none.
struct EntryInfo {
    std::string name;
    bool directory = false;
    mode_t bits = 0;
};

Result<EntryInfo> describe(const ZipLibrary& zip, zip_t* archive, zip_uint64_t index) {
    zip_stat_t stat;
    zip.stat_init(&stat);
    // libzip marks in valid which fields it filled in, so the name is used only when its flag is
    // set.
    if (zip.stat_index(archive, index, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_NAME)) {
        return fail(zip.error_strerror(zip.get_error(archive)));
    }
    EntryInfo info;
    info.name = stat.name;
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    // For entries made on Unix the upper 16 bits of the attributes hold the file mode: 0x81A40000
    // gives 0100644, a regular file with bits 0644. A zero there counts as no mode.
    const bool unixMode = zip.file_get_external_attributes(archive, index, 0, &system, &attributes) == 0 &&
                          system == ZIP_OPSYS_UNIX && (attributes >> 16) != 0;
    const mode_t mode = unixMode ? static_cast<mode_t>(attributes >> 16) : 0;
    info.directory = info.name.ends_with('/') || (unixMode && S_ISDIR(mode));
    if (!unixMode || S_ISLNK(mode)) {
        // No Unix mode recorded, or a link, whose bits mean nothing for the
        // regular file written in its place.
        info.bits = info.directory ? 0777 : 0666;
    } else {
        // Keeps the read, write and execute bits and drops the file type, set-user-ID,
        // set-group-ID and sticky bits.
        info.bits = mode & 0777;
    }
    return info;
}

Status extractFile(const ZipLibrary& zip, zip_t* archive, zip_uint64_t index, const std::string& target,
                   mode_t bits) {
    EntryData data(zip.fopen_index(archive, index, 0), EntryCloser{&zip});
    if (!data) return fail(zip.error_strerror(zip.get_error(archive)));
    const std::size_t slash = target.rfind('/');
    // An archive may hold a file without an entry for its directory, so missing parents are made
    // here. A file with bits 0644 gives them 0755.
    if (slash != std::string::npos) makeDirectories(target.substr(0, slash), enterable(bits));
    // The bits, less the umask, apply only when the file is created. An existing one is emptied
    // and keeps its permissions.
    const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, bits);
    if (fd < 0) return fail(systemError("open", target));
    OutputFile file(fd);
    std::vector<char> buffer(64 * 1024);
    while (true) {
        const zip_int64_t n = zip.fread(data.get(), buffer.data(), buffer.size());
        if (n < 0) return fail(zip.error_strerror(zip.file_get_error(data.get())));
        if (n == 0) break;
        if (!file.write(buffer.data(), static_cast<std::size_t>(n))) return fail(systemError("write", target));
    }
    // Closed by hand because the destructor could not report an error.
    if (!file.close()) return fail(systemError("close", target));
    return {};
}

}  // namespace

Status unzip(const std::string& archivePath, const std::string& destination) {
    const Result<const ZipLibrary*> loaded = LoadZipLibrary();
    if (!loaded) return std::unexpected(loaded.error());
    const ZipLibrary& zip = **loaded;
    int code = 0;
    Archive archive(zip.open(archivePath.c_str(), ZIP_RDONLY, &code), ArchiveCloser{&zip});
    if (!archive) {
        zip_error_t error;
        zip.error_init_with_code(&error, code);
        // The text is copied into a string before error_fini, which frees what the error holds.
        std::string text = zip.error_strerror(&error);
        zip.error_fini(&error);
        return fail(std::move(text));
    }
    makeDirectories(destination, 0755);

    const zip_int64_t count = zip.get_num_entries(archive.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        Result<EntryInfo> entry = describe(zip, archive.get(), index);
        if (!entry) return std::unexpected(entry.error());
        const std::optional<std::string> relative = pathInside(entry->name);
        // An empty path stands for the destination itself. That is fine for a directory entry such
        // as "./", but a file cannot be written there.
        if (!relative || (relative->empty() && !entry->directory)) {
            return fail("Archive entry \"" + entry->name + "\" does not lie inside " + destination);
        }
        const std::string target = destination + "/" + *relative;
        if (entry->directory) {
            makeDirectories(target, enterable(entry->bits));
            continue;
        }
        if (Status extracted = extractFile(zip, archive.get(), index, target, entry->bits); !extracted) {
            return extracted;
        }
    }
    return {};
}

}  // namespace resources
