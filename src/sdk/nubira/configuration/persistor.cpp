#include "sdk/nubira/configuration/persistor.h"

#include <filesystem>

#include "sdk/common/file_helpers/file_helpers.h"
#include "sdk/common/platform/files.h"

namespace configuration {

std::expected<std::string, LoadError> readSettingsFile(const std::string& path) {
    auto content = platform::readFile(path);
    if (content) return std::move(*content);
    const platform::FileError& e = content.error();
    const LoadFailure failure = e.notFound()           ? LoadFailure::Missing
                                : e.permissionDenied() ? LoadFailure::PermissionDenied
                                                       : LoadFailure::Unreadable;
    return std::unexpected(LoadError{failure, Error(e.message)});
}

Status writeSettingsFile(const std::string& path, std::string_view text) {
    if (auto written = platform::replaceFile(path, text, platform::ownerOnlyFileMode); !written) {
        return fail(written.error().message);
    }
    return {};
}

bool DiskPersistor::Exists() { return file_helpers::FileExists(filePath); }

std::expected<std::string, LoadError> DiskPersistor::read() { return readSettingsFile(filePath); }

Status DiskPersistor::write(std::string_view text) {
    if (!file_helpers::FileExists(filePath)) {
        const std::string dir = std::filesystem::path(filePath).parent_path().string();
        if (!dir.empty()) {
            if (auto made = platform::makeDirectories(dir, platform::ownerOnlyDirectoryMode); !made) {
                return fail(made.error().message);
            }
        }
    }
    return writeSettingsFile(filePath, text);
}

}  // namespace configuration
