/*
 * Creates a path prefix by prefix, for /a/b first /a and then /a/b; mkdir results are ignored,
 * since the final stat alone decides.
 */
#include "plugin/resources/make_directories.h"

#include <sys/stat.h>

namespace resources {

bool makeDirectories(const std::string& path, mode_t mode) {
    for (std::size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
        const std::string prefix = path.substr(0, end);
        if (!prefix.empty()) ::mkdir(prefix.c_str(), mode);
        if (end == std::string::npos) break;
    }
    struct stat info{};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace resources
