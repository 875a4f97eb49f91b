/*
 * Reads a bounded start of a file and cuts its first line out as the secret.
 */
#include "sdk/common/file_helpers/secret_file.h"

#include "sdk/common/platform/files.h"

namespace file_helpers {

Result<std::string> ReadSecretFile(const std::string& path) {
    // One byte more than the longest line, to see its line end.
    platform::FileResult<std::string> content = platform::ReadFile(path, MaxSecretLineLength + 1);
    if (!content) return Fail(content.error().message);
    const std::size_t end = content->find('\n');
    // A full 4096 bytes without a line end still pass as the whole line; a 4097th byte means it is
    // too long.
    if (end == std::string::npos && content->size() > MaxSecretLineLength) {
        return Fail("no line end within the first " + std::to_string(MaxSecretLineLength) + " bytes of " + path);
    }
    // Without a line end, end is npos and substr takes everything.
    std::string secret = content->substr(0, end);
    while (!secret.empty() && (secret.back() == '\r' || secret.back() == ' ' || secret.back() == '\t')) {
        secret.pop_back();
    }
    return secret;
}

}  // namespace file_helpers
