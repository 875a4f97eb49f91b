#include "sdk/common/file_helpers/secret_file.h"

#include "sdk/common/platform/files.h"

namespace file_helpers {

Result<std::string> ReadSecretFile(const std::string& path) {
    platform::FileResult<std::string> content = platform::readFile(path);
    if (!content) return fail(content.error().message);
    std::string secret = content->substr(0, content->find('\n'));
    while (!secret.empty() && (secret.back() == '\r' || secret.back() == ' ' || secret.back() == '\t')) {
        secret.pop_back();
    }
    return secret;
}

}  // namespace file_helpers
