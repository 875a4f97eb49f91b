/*
 * Splits path lists at the separator of the platform it is built for, which it derives from the
 * preferred path separator.
 */
#include "sdk/common/platform/path_list.h"

#include <filesystem>

namespace platform {

// Where '\' separates the parts of a path, ':' follows drive letters, so
// lists use ';'.
char PathListSeparator() { return std::filesystem::path::preferred_separator == '\\' ? ';' : ':'; }

std::string_view PathListBreakingCharacters() { return PathListSeparator() == ';' ? ";%" : ":"; }

std::vector<std::string> SplitPathList(std::string_view list) {
    std::vector<std::string> entries;
    const char separator = PathListSeparator();
    while (!list.empty()) {
        const std::size_t end = list.find(separator);
        // Without a further separator, end is npos and substr takes the whole rest.
        const std::string_view entry = list.substr(0, end);
        // Empty entries are dropped: with ':' as separator, ":/a::/b:" gives "/a" and "/b".
        if (!entry.empty()) entries.emplace_back(entry);
        list = end == std::string_view::npos ? std::string_view() : list.substr(end + 1);
    }
    return entries;
}

}  // namespace platform
