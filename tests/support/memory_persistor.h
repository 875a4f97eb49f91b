/*
 * Keeps a persistor's text in memory and collects reported errors, so tests can check both without
 * files. A test sets writeError to make updates fail and reads writes and Text() afterwards.
 */
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "sdk/common/error.h"
#include "sdk/nubira/configuration/persistor.h"

namespace testsupport {

// A persistor over a text in memory, whose writes can be made to fail.
class MemoryPersistor : public configuration::Persistor {
public:
    explicit MemoryPersistor(std::optional<std::string> text = std::nullopt) : text_(std::move(text)) {}

    bool Exists() override { return text_.has_value(); }
    std::expected<std::string, configuration::LoadError> Read() override {
        if (!text_)
            return std::unexpected(configuration::LoadError{configuration::LoadFailure::Missing, Error("open memory: No such file or directory")});
        return *text_;
    }
    Status Update(const Updater& make) override {
        // Counts attempts, so a write that fails below is included and leaves the text unchanged.
        ++writes;
        if (writeError) return Fail(*writeError);
        // The updater gets the old text just when it holds an object; otherwise it gets nullopt,
        // as if nothing had been stored.
        text_ = make(text_ && configuration::HoldsObject(*text_) ? text_ : std::nullopt);
        return {};
    }

    const std::optional<std::string>& Text() const { return text_; }

    std::optional<std::string> writeError;
    int writes = 0;

private:
    std::optional<std::string> text_;
};

// Collects what an error handler receives.
struct ErrorLog {
    std::mutex mutex;
    std::vector<std::string> errors;

    auto Handler() {
        // Captures this, so the log must outlive the handler. The lock allows calls from several
        // threads.
        return [this](const Error& e) {
            std::lock_guard lock(mutex);
            errors.push_back(e.message);
        };
    }
};

}  // namespace testsupport
