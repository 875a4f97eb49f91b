#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "sdk/common/error.h"
#include "sdk/common/json/record.h"

namespace configuration {

// Why loading failed. A missing file is a first run; a file that could not
// be read must not be overwritten, since its content is unknown; a malformed
// file has been decoded as far as possible.
enum class LoadFailure { Missing, PermissionDenied, Unreadable, Malformed };

struct LoadError {
    LoadFailure failure;
    Error error;
};

using LoadStatus = std::expected<void, LoadError>;

// Loads a record from, and saves it to, one JSON settings file.
class Persistor {
public:
    virtual ~Persistor() = default;

    // Fills the record from the file. Only the fields present in the file
    // change; a value of the wrong type is reported after the rest is read.
    template <class R>
    LoadStatus Load(R& record) {
        auto text = read();
        if (!text) return std::unexpected(text.error());
        if (auto decoded = json::decode(*text, record); !decoded) {
            return std::unexpected(LoadError{LoadFailure::Malformed, decoded.error()});
        }
        return {};
    }

    // Writes the whole record: two-space indentation, keys in field order
    // (sorted for maps), no final newline.
    template <class R>
    Status Save(const R& record) {
        return write(json::encode(record, 2));
    }

    // Whether the file is there at all.
    virtual bool Exists() = 0;
    // The file's text.
    virtual std::expected<std::string, LoadError> read() = 0;
    // Replaces the file's text.
    virtual Status write(std::string_view text) = 0;
};

// The persistor over one file. Saving creates the file's directory (0700)
// when the file does not exist yet; the file itself is written with 0600.
class DiskPersistor : public Persistor {
public:
    explicit DiskPersistor(std::string filePath) : filePath(std::move(filePath)) {}

    bool Exists() override;
    std::expected<std::string, LoadError> read() override;
    Status write(std::string_view text) override;

private:
    std::string filePath;
};

// Reads a settings file and classifies a failure for Persistor::read.
std::expected<std::string, LoadError> readSettingsFile(const std::string& path);
// From now on (or no longer), keep the text of each settings file this
// process reads or writes, so that each file is read from disk at most once:
// start-up reads the host's locale through one configuration repository and
// the command run builds another over the same files. A save replaces the
// kept text. The entry point turns this on, since a process serves one
// command; off, every read goes to the disk.
void KeepSettingsFilesRead(bool keep);
// Replaces a settings file, owner read and write only, without a window in
// which it is truncated.
Status writeSettingsFile(const std::string& path, std::string_view text);

}  // namespace configuration
