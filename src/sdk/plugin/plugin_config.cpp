/*
 * Holds a plug-in's settings in memory over a Persistor and converts them when they are read.
 * Reads go through Get, which loads the data on first use and hands out a copy under a shared
 * lock, so the conversion itself runs unlocked. Set and Erase go through change, which holds the
 * lock exclusively while it edits the map and saves. Both paths call ensureLoaded before they
 * touch data_, and a failed load ends the command there.
 */
#include "sdk/plugin/plugin_config.h"

#include <mutex>
#include <optional>
#include <shared_mutex>

#include "sdk/plugin/abort.h"
#include "sdk/plugin/value_conversion.h"

namespace pluginsdk {

std::string TypeError::Message() const {
    return "plugin config: " + Key + " - unable to convert value to type " + ExpectedType + ".";
}

namespace {

using Settings = std::map<std::string, json::Value>;

// The default stands in only for an absent value. A stored value that does not convert is an error
// even when a default is given: true read as an int with default 5 gives a TypeError, not 5.
template <class T, class Convert>
Typed<T> readSingle(const std::optional<json::Value>& stored, const std::string& key, const char* type, T defaultValue,
                    Convert convert) {
    if (!stored) return defaultValue;
    if (auto converted = convert(*stored)) return std::move(*converted);
    return std::unexpected(TypeError{key, type});
}

// Converts all items or none: the first item that fails discards the list, and the error names the
// key and the list type, not the item. A single value is not taken as a list of one.
template <class T, class Convert>
Typed<std::vector<T>> readList(const std::optional<json::Value>& stored, const std::string& key, const char* type,
                               Convert convert) {
    if (!stored) return std::vector<T>{};
    if (!stored->IsArray()) return std::unexpected(TypeError{key, type});
    std::vector<T> list;
    for (const json::Value& item : stored->AsArray()) {
        auto converted = convert(item);
        if (!converted) return std::unexpected(TypeError{key, type});
        list.push_back(std::move(*converted));
    }
    return list;
}

class pluginConfigImpl : public PluginConfig {
public:
    explicit pluginConfigImpl(std::shared_ptr<configuration::Persistor> persistor) : persistor_(std::move(persistor)) {}

    Status Erase(const std::string& key) override {
        return change(key, [&](Settings& data) { data.erase(key); });
    }

    // Follows Get, so a key stored as null does not exist, while one stored as false or "" does.
    bool Exists(const std::string& key) const override { return Get(key).has_value(); }

    std::optional<json::Value> Get(const std::string& key) const override {
        std::shared_lock lock(mutex_);
        // This may fill data_ under a shared lock only. That works because concurrent readers wait
        // in call_once until the load is done, and writers are kept out by the lock.
        ensureLoaded();
        const auto found = data_.find(key);
        if (found == data_.end() || found->second.IsNull()) return std::nullopt;
        // Returned as a copy, so callers hold nothing that points into data_ once the lock is
        // released.
        return found->second;
    }

    Typed<bool> GetBool(const std::string& key) const override { return GetBoolWithDefault(key, false); }

    Typed<bool> GetBoolWithDefault(const std::string& key, bool defaultValue) const override {
        return readSingle(Get(key), key, "bool", defaultValue, ConvertToBool);
    }

    Typed<double> GetFloat(const std::string& key) const override { return GetFloatWithDefault(key, 0); }

    Typed<std::vector<double>> GetFloatSlice(const std::string& key) const override {
        return readList<double>(Get(key), key, "[]float64", ConvertToFloat);
    }

    Typed<double> GetFloatWithDefault(const std::string& key, double defaultValue) const override {
        return readSingle(Get(key), key, "float64", defaultValue, ConvertToFloat);
    }

    Typed<std::int64_t> GetInt(const std::string& key) const override { return GetIntWithDefault(key, 0); }

    Typed<std::vector<std::int64_t>> GetIntSlice(const std::string& key) const override {
        return readList<std::int64_t>(Get(key), key, "[]int", ConvertToInt);
    }

    Typed<std::int64_t> GetIntWithDefault(const std::string& key, std::int64_t defaultValue) const override {
        return readSingle(Get(key), key, "int", defaultValue, ConvertToInt);
    }

    Typed<std::string> GetString(const std::string& key) const override { return GetStringWithDefault(key, ""); }

    Typed<json::Value::Object> GetStringMap(const std::string& key) const override {
        const auto stored = Get(key);
        if (!stored) return json::Value::Object{};
        if (!stored->IsObject()) return std::unexpected(TypeError{key, "map[string]any"});
        // The items stay as they are stored, so nested lists and objects are fine here, unlike in
        // GetStringMapString.
        return stored->AsObject();
    }

    Typed<std::map<std::string, std::string>> GetStringMapString(const std::string& key) const override {
        const auto stored = Get(key);
        std::map<std::string, std::string> map;
        if (!stored) return map;
        if (!stored->IsObject()) return std::unexpected(TypeError{key, "map[string]string"});
        for (const auto& [name, item] : stored->AsObject()) {
            auto text = ConvertToString(item);
            // One item without a text form fails the whole map, so callers never get a partial
            // one.
            if (!text) return std::unexpected(TypeError{key, "map[string]string"});
            map.emplace(name, std::move(*text));
        }
        return map;
    }

    Typed<std::vector<std::string>> GetStringSlice(const std::string& key) const override {
        return readList<std::string>(Get(key), key, "[]string", ConvertToString);
    }

    Typed<std::string> GetStringWithDefault(const std::string& key, const std::string& defaultValue) const override {
        return readSingle(Get(key), key, "string", defaultValue, ConvertToString);
    }

    json::Value GetWithDefault(const std::string& key, const json::Value& defaultValue) const override {
        // No conversion takes place: a stored 3 comes back as a number even when the default is a
        // string.
        return Get(key).value_or(defaultValue);
    }

    Status Set(const std::string& key, const json::Value& value) override {
        return change(key, [&](Settings& data) { data[key] = value; });
    }

private:
    // Loads the file at the first operation. A missing file is created at
    // once; a file that cannot be read or decoded ends the command, so that
    // nothing is ever saved over it.
    // The abort is an exception, thrown only after call_once has returned:
    // unwinding through the system's once routine aborts the whole process
    // when the runtime's unwinder is linked in statically.
    void ensureLoaded() const {
        // The routine returns normally on failure too, which marks it as done. The load is
        // therefore not tried again, and each later operation ends with the same stored message.
        std::call_once(loaded_, [this] {
            auto loaded = persistor_->Load(data_);
            if (loaded) return;
            // Only a missing file may be written here. The empty set of changed keys says that no
            // key was changed; the save is there to create the file.
            if (loaded.error().failure != configuration::LoadFailure::Missing) {
                loadFailure_ = loaded.error().error.message;
            } else if (auto saved = persistor_->Save(data_, {}); !saved) {
                loadFailure_ = saved.error().message;
            }
        });
        if (loadFailure_) AbortWith(*loadFailure_);
    }

    // Changes one key and saves it into the file as it is on disk then, so
    // that keys other processes saved meanwhile stay. A key whose save
    // failed is saved again with the next change.
    template <class F>
    Status change(const std::string& key, F&& apply) {
        // Held exclusively across load, edit and save, so two changes in this process cannot mix
        // and pending_ matches what was saved.
        std::unique_lock lock(mutex_);
        ensureLoaded();
        apply(data_);
        // Noted before the save and kept when it fails. If saving "a" fails and "b" is set next,
        // that save carries both keys.
        pending_.insert(key);
        if (auto saved = persistor_->Save(data_, pending_); !saved) {
            return Fail("unable to save plugin config: " + saved.error().message);
        }
        // Reached only after a successful save; clearing earlier would lose track of keys that are
        // not on disk yet.
        pending_.clear();
        return {};
    }

    std::shared_ptr<configuration::Persistor> persistor_;
    mutable std::once_flag loaded_;
    // Written at most once, inside the once routine; it stays empty when the load or the creation
    // of the file worked.
    mutable std::optional<std::string> loadFailure_;
    mutable std::shared_mutex mutex_;
    // Mutable because the const reads trigger the first load.
    mutable Settings data_;
    // Keys set or erased since the last successful save, guarded by mutex_.
    configuration::ChangedKeys pending_;
};

}  // namespace

std::unique_ptr<PluginConfig> NewPluginConfig(const std::string& path) {
    return NewPluginConfigFromPersistor(std::make_shared<configuration::DiskPersistor>(path));
}

// The persistor is shared, so a caller can keep it and look at what was written.
std::unique_ptr<PluginConfig> NewPluginConfigFromPersistor(std::shared_ptr<configuration::Persistor> persistor) {
    return std::make_unique<pluginConfigImpl>(std::move(persistor));
}

}  // namespace pluginsdk
