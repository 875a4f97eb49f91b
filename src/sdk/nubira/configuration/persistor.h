#pragma once

#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "sdk/common/error.h"
#include "sdk/common/json/record.h"
#include "sdk/nubira/configuration/settings_merge.h"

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
        auto text = Read();
        if (!text) return std::unexpected(text.error());
        if (auto decoded = json::Decode(*text, record); !decoded) {
            return std::unexpected(LoadError{LoadFailure::Malformed, decoded.error()});
        }
        return {};
    }

    // Saves this process's changes: the keys in `changed` are written from
    // the record, every other key keeps what the file holds at this moment
    // (keys the record does not know included, each in its place). The
    // whole record is written when the file is missing or damaged, or when
    // `usable` (if given) rejects what the file holds. Two-space
    // indentation, keys in field order (sorted for maps), no final newline.
    template <class R>
    Status Save(const R& record, const ChangedKeys& changed,
                std::type_identity_t<bool (*)(const R&)> usable = nullptr) {
        const std::string ours = json::Encode(record, 2);
        return Update([&](const std::optional<std::string>& current) {
            if (!current) return ours;
            if (usable) {
                R onDisk{};
                (void)json::Decode(*current, onDisk);
                if (!usable(onDisk)) return ours;
            }
            return MergeSettings(*current, ours, changed, mergeRules<R>());
        });
    }

    // Writes the whole record, whatever the file holds.
    template <class R>
    Status Save(const R& record) {
        return Update([&](const std::optional<std::string>&) { return json::Encode(record, 2); });
    }

    // Whether the file is there at all.
    virtual bool Exists() = 0;
    // The file's text.
    virtual std::expected<std::string, LoadError> Read() = 0;
    // Replaces the file's text by what `make` returns for its current text
    // (nothing when the file is missing or does not hold a JSON object).
    // Other processes saving through a persistor wait meanwhile, so that no
    // change of theirs is lost between the read and the replace; a lock
    // that stays held for seconds fails the save, naming the lock file,
    // before anything is written.
    using Updater = std::function<std::string(const std::optional<std::string>& current)>;
    virtual Status Update(const Updater& make) = 0;

private:
    template <class R>
    static MergeRules mergeRules() {
        if constexpr (json::Record<R>) {
            return MergeRules{true, false, [](std::string_view key, std::string_view value) {
                                  std::string probe = "{";
                                  json::AppendEscaped(probe, key);
                                  (probe += ':') += value;
                                  probe += '}';
                                  R record{};
                                  return json::Decode(probe, record).has_value();
                              }};
        } else {
            return MergeRules{false, true, nullptr};
        }
    }
};

// The persistor over one file. Saving creates the file's directory (0700)
// when the file does not exist yet; the file itself is written with 0600.
class DiskPersistor : public Persistor {
public:
    explicit DiskPersistor(std::string filePath) : filePath_(std::move(filePath)) {}

    bool Exists() override;
    std::expected<std::string, LoadError> Read() override;
    Status Update(const Updater& make) override;

private:
    std::string filePath_;
};

// Reads a settings file and classifies a failure for Persistor::Read. A
// leading UTF-8 byte-order mark, which some editors add, is not part of the
// JSON and is left out.
std::expected<std::string, LoadError> ReadSettingsFile(const std::string& path);
// Persistor::Update for a settings file: under the file's lock, reads it
// afresh from disk and replaces it, owner read and write only, without a
// window in which it is truncated. A file that holds something other than
// a JSON object is first kept as "<path>.corrupt", and standard error says
// so.
Status UpdateSettingsFile(const std::string& path, const Persistor::Updater& make);

}  // namespace configuration
