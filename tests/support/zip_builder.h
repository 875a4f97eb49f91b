#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace testsupport {

// One entry of a test archive. A name ending in "/" is a directory.
struct ZipEntry {
    std::string name;
    std::string content;
    mode_t mode = 0;  // full Unix mode (type and bits); 0 records no Unix mode
};

// Writes a zip archive with the entries in the given order; returns false on
// failure. Names are stored exactly as given.
bool WriteZip(const std::string& path, const std::vector<ZipEntry>& entries);

// The archive's bytes, for serving from a test server.
std::string ZipBytes(const std::vector<ZipEntry>& entries);

}  // namespace testsupport
