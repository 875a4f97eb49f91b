/*
 * Builds test archives with libzip, either at a given path or, by way of a temporary file, as
 * bytes in memory.
 */
#include "support/zip_builder.h"

#include <unistd.h>
#include <zip.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace testsupport {

bool WriteZip(const std::string& path, const std::vector<ZipEntry>& entries) {
    int code = 0;
    // Truncating drops the entries of an archive already at this path instead of adding to them.
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!archive) return false;
    for (const ZipEntry& entry : entries) {
        zip_int64_t index = -1;
        if (entry.name.ends_with('/')) {
            index = zip_dir_add(archive, entry.name.c_str(), ZIP_FL_ENC_UTF_8);
        } else {
            // The source refers to the entry's content without copying it, and libzip reads it in
            // zip_close, so entries must stay unchanged until then.
            zip_source_t* source = zip_source_buffer(archive, entry.content.data(), entry.content.size(), 0);
            if (source) index = zip_file_add(archive, entry.name.c_str(), source, ZIP_FL_ENC_UTF_8);
            // Once added, the source belongs to the archive; it is freed here just when adding
            // failed.
            if (index < 0 && source) zip_source_free(source);
        }
        // The Unix mode sits in the upper 16 bits of the attributes: 0100755 is 0x81ED and is
        // stored as 0x81ED0000.
        if (index < 0 || (entry.mode != 0 && zip_file_set_external_attributes(
                                                 archive, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                                 static_cast<zip_uint32_t>(entry.mode) << 16) != 0)) {
            zip_discard(archive);
            return false;
        }
    }
    return zip_close(archive) == 0;
}

std::string ZipBytes(const std::vector<ZipEntry>& entries) {
    // The process id keeps test processes running side by side from sharing a file.
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("zip-builder-" + std::to_string(::getpid()) + ".zip"))
                                 .string();
    if (!WriteZip(path, entries)) return {};
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::remove(path.c_str());
    return bytes;
}

}  // namespace testsupport
