#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <utility>

#include "sdk/nubira/configuration/core_config/models.h"
#include "sdk/nubira/configuration/persistor.h"

namespace core_config {

// A settings record behind a readers-writer lock, loaded from its file once,
// at the first operation. Every change is saved at once: the keys it set are
// written into the file as it is on disk then, so that what other processes
// saved meanwhile stays. Errors go to the handler, which runs after the lock
// is released so that it may stop the command or use the repository itself.
template <class R>
class LazyRepository {
public:
    // Loads the record; an error is reported once and loading is never
    // retried. A failure that left the file's content unknown (it could not
    // be read) also stops every later save, so the file is not replaced by
    // less than it held.
    using Loader = std::function<configuration::LoadStatus(R&, configuration::Persistor&)>;
    // Saves the record's changed keys; may adjust the record first.
    using Saver = std::function<Status(R&, configuration::Persistor&, const configuration::ChangedKeys&)>;

    LazyRepository(R initial, std::shared_ptr<configuration::Persistor> persistor, ErrorHandler handler, Loader loader,
                   Saver saver)
        : initial_(initial),
          record_(std::move(initial)),
          persistor_(std::move(persistor)),
          handler_(std::move(handler)),
          loader_(std::move(loader)),
          saver_(std::move(saver)) {}

    // Runs f on the loaded record under the shared lock and returns its result.
    template <class F>
    auto Read(F&& f) const {
        std::optional<Error> loadError;
        auto result = [&] {
            std::shared_lock lock(mutex_);
            loadError = ensureLoaded();
            return f(std::as_const(record_));
        }();
        if (loadError) report(*loadError);
        return result;
    }

    // Runs f on the loaded record under the exclusive lock, then saves the
    // members f changes (named by their member pointers), each written
    // whole. A change whose save failed is saved again with the next one.
    template <class F, class... Members>
    void Write(F&& f, Members... changed) {
        std::optional<Error> loadError;
        Status saved;
        {
            std::unique_lock lock(mutex_);
            loadError = ensureLoaded();
            f(record_);
            (pending_.emplace(json::FieldName(changed)), ...);
            saved = save();
            if (saved) pending_.clear();
        }
        if (loadError) report(*loadError);
        if (!saved) report(saved.error());
    }

    // Makes sure loading has happened.
    void Load() const {
        Read([](const R&) { return 0; });
    }

    // Forgets what was loaded, changes not yet saved included: the next
    // operation reads the file again and sees what other processes saved.
    void Reload() {
        std::unique_lock lock(mutex_);
        record_ = initial_;
        loaded_ = std::make_unique<std::once_flag>();
        unreadable_.reset();
        pending_.clear();
    }

private:
    // Returns the load error the first time only.
    std::optional<Error> ensureLoaded() const {
        std::optional<Error> error;
        std::call_once(*loaded_, [&] {
            auto loaded = loader_(record_, *persistor_);
            if (loaded) return;
            const auto failure = loaded.error().failure;
            if (failure == configuration::LoadFailure::PermissionDenied ||
                failure == configuration::LoadFailure::Unreadable) {
                unreadable_ = loaded.error().error;
            }
            error = loaded.error().error;
        });
        return error;
    }

    Status save() {
        if (unreadable_) return Fail("not saved, because the file could not be read: " + unreadable_->message);
        return saver_(record_, *persistor_, pending_);
    }

    void report(const Error& error) const {
        if (handler_) handler_(error);
    }

    R initial_;
    mutable R record_;
    std::shared_ptr<configuration::Persistor> persistor_;
    // Replaced by Reload, under the exclusive lock.
    std::unique_ptr<std::once_flag> loaded_ = std::make_unique<std::once_flag>();
    mutable std::shared_mutex mutex_;
    ErrorHandler handler_;
    Loader loader_;
    Saver saver_;
    mutable std::optional<Error> unreadable_;  // set while loading, under the once guard
    configuration::ChangedKeys pending_;       // keys changed here and not saved yet
};

}  // namespace core_config
