/*
 * Unpacks a zip archive below a destination directory in two passes, through a zip library
 * obtained at run time. unzip opens the archive and lets plan read the metadata of its entries,
 * check the limits and work out the target paths while the disk is still untouched. It then walks
 * the plan in archive order, making directories directly and passing files to extractFile, which
 * copies the data in blocks. One byte counter, owned by unzip, runs through the extractFile calls,
 * so the total limit holds across files. The archive handle has to stay open for both passes.
 */
#include "plugin/kubeconfig/unzip.h"

#include <algorithm>
#include <memory>
#include <string_view>
#include <optional>
#include <vector>

#include "plugin/kubeconfig/zip_library.h"
#include "sdk/common/platform/files.h"
#include "sdk/common/platform/paths.h"

namespace kubeconfig {

namespace {

// Discarding frees the handle without writing anything back, which suits an archive opened
// read-only. The deleter carries the library pointer because zip functions are reached through
// that object.
struct ArchiveCloser {
    const ZipLibrary* zip;
    void operator()(zip_t* archive) const { zip->discard(archive); }
};
using Archive = std::unique_ptr<zip_t, ArchiveCloser>;

// An entry has to be closed before its archive is discarded. extractFile keeps this order, since
// its handle is a local that ends before unzip lets go of the archive.
struct EntryCloser {
    const ZipLibrary* zip;
    void operator()(zip_file_t* entry) const { zip->fclose(entry); }
};
using EntryData = std::unique_ptr<zip_file_t, EntryCloser>;

// Permission bits that let the owner enter a directory and create entries in
// it, and let whoever may read it also enter it.
unsigned enterable(unsigned bits) { return bits | 0700 | ((bits & 0444) >> 2); }

// Extracted entries get the archive's bits less the process umask, as files
// created by any other tool would.
void makeDirectories(const std::string& path, unsigned bits) {
    (void)platform::MakeDirectories(path, bits & ~platform::CreationMask());
}

// The bits hold permissions alone, without file type or set-user-ID, and the umask has not been
// taken off them yet.
struct EntryInfo {
    std::string name;
    bool directory = false;
    unsigned bits = 0;
};

// Reduces what the archive records about one entry to name, kind and permission bits. The entry's
// data is not opened, so plan can call this for an entry it may still refuse.
Result<EntryInfo> describe(const ZipLibrary& zip, zip_t* archive, zip_uint64_t index) {
    zip_stat_t stat;
    zip.stat_init(&stat);
    // A successful stat may still lack fields; the valid mask says which ones were filled in, and
    // the name is read below.
    if (zip.stat_index(archive, index, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_NAME)) {
        return Fail(zip.error_strerror(zip.get_error(archive)));
    }
    EntryInfo info;
    info.name = stat.name;
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    // The upper 16 bits hold a Unix mode only when the entry was made on a Unix system. Zero there
    // counts as no mode, so such an entry gets default bits instead of a file nobody can read.
    const bool unixMode = zip.file_get_external_attributes(archive, index, 0, &system, &attributes) == 0 &&
                          system == ZIP_OPSYS_UNIX && (attributes >> 16) != 0;
    // The Unix file type and mode, laid out as in st_mode.
    const unsigned mode = unixMode ? attributes >> 16 : 0;
    constexpr unsigned typeMask = 0170000, directoryType = 0040000, linkType = 0120000;
    // Either sign is enough: "odd/" is a directory by its slash even without a mode, and mode
    // 040750 is one because 040750 & 0170000 gives 040000.
    info.directory = info.name.ends_with('/') || (unixMode && (mode & typeMask) == directoryType);
    if (!unixMode || (mode & typeMask) == linkType) {
        // No Unix mode recorded, or a link, whose bits mean nothing for the
        // regular file written in its place.
        info.bits = info.directory ? 0777 : 0666;
    } else {
        // Drops the set-user-ID, set-group-ID and sticky bits: 04755 becomes 0755.
        info.bits = mode & 0777;
    }
    return info;
}

// Rounds down to whole megabytes, so a limit of 16 << 20 reads "16 MB".
std::string megabytes(std::size_t bytes) { return std::to_string(bytes >> 20) + " MB"; }

// The parts of a relative path: "a/b/c.yml" has 3.
std::size_t depthOf(std::string_view relative) {
    // Without this, an empty path, which stands for the destination itself, would count as one
    // level.
    if (relative.empty()) return 0;
    return 1 + static_cast<std::size_t>(std::count(relative.begin(), relative.end(), platform::PathSeparator()));
}

// Writes the entry's bytes to target, adding them to written (the archive's
// total so far).
Status extractFile(const ZipLibrary& zip, zip_t* archive, zip_uint64_t index, const EntryInfo& entry,
                   const std::string& target, const UnzipLimits& limits, std::size_t& written) {
    // Opened before the target is created, so an entry that cannot be read at all leaves no empty
    // file.
    EntryData data(zip.fopen_index(archive, index, 0), EntryCloser{&zip});
    if (!data) return Fail(zip.error_strerror(zip.get_error(archive)));
    const std::size_t slash = target.rfind(platform::PathSeparator());
    // Archives may omit entries for parent directories. Their bits then come from the file: 0640
    // gives 0640 | 0700 | 0110 = 0750, before the umask.
    if (slash != std::string::npos) makeDirectories(target.substr(0, slash), enterable(entry.bits));
    platform::FileResult<platform::OutputFile> file = platform::OutputFile::Create(target, entry.bits);
    if (!file) return Fail(file.error().message);
    // The file is closed before it is removed because Windows does not normally delete a file that
    // is open.
    const auto tooLarge = [&](std::string message) -> Status {
        (void)file->Close();
        platform::RemoveFile(target);
        return Fail(std::move(message));
    };
    std::vector<char> buffer(64 * 1024);
    std::size_t entrySize = 0;
    while (true) {
        const zip_int64_t n = zip.fread(data.get(), buffer.data(), buffer.size());
        // Checked before the cast below, which would turn -1 into a huge size.
        if (n < 0) return Fail(zip.error_strerror(zip.file_get_error(data.get())));
        if (n == 0) break;
        const auto size = static_cast<std::size_t>(n);
        entrySize += size;
        written += size;
        // Both limits are tested before the block is written, so the bytes past a limit do not
        // reach the file. Reaching a limit exactly is allowed, and when both are passed, the
        // message names the entry.
        if (entrySize > limits.entry) {
            return tooLarge("Archive entry \"" + entry.name + "\" unpacks to more than " + megabytes(limits.entry) +
                            ", the limit for one file of a cluster configuration");
        }
        if (written > limits.total) {
            return tooLarge("The archive unpacks to more than " + megabytes(limits.total) +
                            ", the limit for a cluster configuration");
        }
        if (auto stored = file->Write(std::string_view(buffer.data(), size)); !stored) {
            return Fail(stored.error().message);
        }
    }
    // Closing can report a write error that earlier writes did not, so its result counts as part
    // of the extraction.
    if (auto closed = file->Close(); !closed) return Fail(closed.error().message);
    return {};
}

// An entry and where it goes below the destination: nothing for a name that
// would land outside it, refused in its turn.
struct PlannedEntry {
    EntryInfo info;
    std::optional<std::string> target;
};

// Every entry of the archive, or the reason the archive is refused as a
// whole: that is known before anything is written.
Result<std::vector<PlannedEntry>> plan(const ZipLibrary& zip, zip_t* archive, const std::string& destination,
                                       const UnzipLimits& limits) {
    const zip_int64_t count = zip.get_num_entries(archive, 0);
    if (count < 0) return Fail(zip.error_strerror(zip.get_error(archive)));
    if (static_cast<zip_uint64_t>(count) > limits.entries) {
        return Fail("The archive holds " + std::to_string(count) + " entries, more than " +
                    std::to_string(limits.entries) + ", the limit for a cluster configuration");
    }
    std::vector<PlannedEntry> entries;
    entries.reserve(static_cast<std::size_t>(count));
    for (zip_int64_t i = 0; i < count; ++i) {
        Result<EntryInfo> entry = describe(zip, archive, static_cast<zip_uint64_t>(i));
        if (!entry) return std::unexpected(entry.error());
        PlannedEntry planned{std::move(*entry), std::nullopt};
        const std::optional<std::string> relative = platform::RelativePathInside(planned.info.name);
        // An empty relative path is the destination itself: fine for a directory, but a file
        // cannot be written there, so it gets no target.
        if (relative && (!relative->empty() || planned.info.directory)) {
            // Depth and length are measured on the resolved path: "a/b/../../c/d/e" has depth 3.
            // Entries without a target skip both checks, as nothing is written for them.
            if (const std::size_t depth = depthOf(*relative); depth > limits.depth) {
                return Fail("Archive entry \"" + planned.info.name + "\" lies " + std::to_string(depth) +
                            " levels deep, more than " + std::to_string(limits.depth) +
                            ", the limit for a cluster configuration");
            }
            if (relative->size() > limits.nameLength) {
                return Fail("Archive entry \"" + planned.info.name + "\" has a name of " +
                            std::to_string(relative->size()) + " bytes, more than " +
                            std::to_string(limits.nameLength) + ", the limit for a cluster configuration");
            }
            planned.target = platform::JoinPath({destination, *relative});
        }
        // Entries without a target are kept too, so that a position in this vector equals the
        // archive index, which unzip passes to extractFile.
        entries.push_back(std::move(planned));
    }
    return entries;
}

}  // namespace

Status unzip(const std::string& archivePath, const std::string& destination, UnzipLimits limits) {
    const Result<const ZipLibrary*> loaded = LoadZipLibrary();
    if (!loaded) return std::unexpected(loaded.error());
    const ZipLibrary& zip = **loaded;
    int code = 0;
    Archive archive(zip.open(archivePath.c_str(), ZIP_RDONLY, &code), ArchiveCloser{&zip});
    if (!archive) {
        zip_error_t error;
        zip.error_init_with_code(&error, code);
        // Copied into a string first, because error_fini may free the text that error_strerror
        // returned.
        std::string text = zip.error_strerror(&error);
        zip.error_fini(&error);
        return Fail(std::move(text));
    }
    const auto entries = plan(zip, archive.get(), destination, limits);
    if (!entries) return std::unexpected(entries.error());
    // Comes after the plan so that a refused archive creates nothing; an archive with no entries
    // still gets its destination.
    makeDirectories(destination, 0755);

    std::size_t written = 0;
    for (std::size_t i = 0; i < entries->size(); ++i) {
        const auto& [entry, target] = (*entries)[i];
        // Refused here and not in plan, so the entries ahead of it are already on disk when the
        // extraction ends.
        if (!target) return Fail("Archive entry \"" + entry.name + "\" does not lie inside " + destination);
        if (entry.directory) {
            makeDirectories(*target, enterable(entry.bits));
            continue;
        }
        if (Status extracted = extractFile(zip, archive.get(), i, entry, *target, limits, written); !extracted) {
            return extracted;
        }
    }
    return {};
}

}  // namespace kubeconfig
