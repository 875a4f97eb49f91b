#include "sdk/common/file_helpers/file_helpers.h"

#include <sys/stat.h>

namespace file_helpers {

bool FileExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

}  // namespace file_helpers
