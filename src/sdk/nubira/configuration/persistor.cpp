#include "sdk/nubira/configuration/persistor.h"

#include <filesystem>
#include <map>
#include <mutex>

#include "sdk/common/file_helpers/file_helpers.h"
#include "sdk/common/platform/files.h"

namespace configuration {

namespace {

struct ReadFiles {
    std::mutex mutex;
    bool keep = false;
    std::map<std::string, std::string, std::less<>> texts;
};

ReadFiles& readFiles() {
    static ReadFiles files;
    return files;
}

}  // namespace

void KeepSettingsFilesRead(bool keep) {
    ReadFiles& files = readFiles();
    std::lock_guard lock(files.mutex);
    files.keep = keep;
    files.texts.clear();
}

std::expected<std::string, LoadError> readSettingsFile(const std::string& path) {
    ReadFiles& files = readFiles();
    {
        std::lock_guard lock(files.mutex);
        if (auto kept = files.texts.find(path); kept != files.texts.end()) return kept->second;
    }
    auto content = platform::readFile(path);
    if (content) {
        std::lock_guard lock(files.mutex);
        if (files.keep) files.texts.insert_or_assign(path, *content);
        return std::move(*content);
    }
    const platform::FileError& e = content.error();
    const LoadFailure failure = e.notFound()           ? LoadFailure::Missing
                                : e.permissionDenied() ? LoadFailure::PermissionDenied
                                                       : LoadFailure::Unreadable;
    return std::unexpected(LoadError{failure, Error(e.message)});
}

Status writeSettingsFile(const std::string& path, std::string_view text) {
    auto written = platform::replaceFile(path, text, platform::ownerOnlyFileMode);
    {
        // After a failed save the file's content is not known for sure.
        ReadFiles& files = readFiles();
        std::lock_guard lock(files.mutex);
        if (files.keep && written) files.texts.insert_or_assign(path, std::string(text));
        else files.texts.erase(path);
    }
    if (!written) return fail(written.error().message);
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
