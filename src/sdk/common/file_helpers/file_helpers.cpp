/*
 * Passes the existence check straight through to the platform layer.
 */
#include "sdk/common/file_helpers/file_helpers.h"

#include "sdk/common/platform/files.h"

namespace file_helpers {

bool FileExists(const std::string& path) { return platform::FileExists(path); }

}  // namespace file_helpers
