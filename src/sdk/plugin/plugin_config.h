#pragma once

#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sdk/common/error.h"
#include "sdk/common/json/value.h"
#include "sdk/nubira/configuration/persistor.h"

namespace pluginsdk {

// A typed read found a value it cannot convert.
struct TypeError {
    std::string Key;
    std::string ExpectedType;

    // "plugin config: KEY - unable to convert value to type TYPE."
    std::string Message() const;
    Error ToError() const { return Error(Message()); }
};

template <class T>
using Typed = std::expected<T, TypeError>;

// The plug-in's own settings file: a JSON object of named values. Loaded on
// first use (a missing file is created as "{}"; an unreadable or malformed
// one ends the command). Every change is saved at once into the file as it
// is on disk then: other keys keep what other processes saved.
//
// Typed reads of an absent or null key give the default (false, 0, "", an
// empty list or map) and no error; a stored value that does not convert
// gives a TypeError, and callers that want the default then use value_or.
class PluginConfig {
public:
    virtual ~PluginConfig() = default;

    // Removes the key (nothing to remove is fine) and saves.
    virtual Status Erase(const std::string& key) = 0;
    // The key has a non-null value.
    virtual bool Exists(const std::string& key) const = 0;
    // The value, or nothing when the key is absent or null.
    virtual std::optional<json::Value> Get(const std::string& key) const = 0;
    virtual Typed<bool> GetBool(const std::string& key) const = 0;
    virtual Typed<bool> GetBoolWithDefault(const std::string& key, bool defaultValue) const = 0;
    virtual Typed<double> GetFloat(const std::string& key) const = 0;
    virtual Typed<std::vector<double>> GetFloatSlice(const std::string& key) const = 0;
    virtual Typed<double> GetFloatWithDefault(const std::string& key, double defaultValue) const = 0;
    virtual Typed<std::int64_t> GetInt(const std::string& key) const = 0;
    virtual Typed<std::vector<std::int64_t>> GetIntSlice(const std::string& key) const = 0;
    virtual Typed<std::int64_t> GetIntWithDefault(const std::string& key, std::int64_t defaultValue) const = 0;
    virtual Typed<std::string> GetString(const std::string& key) const = 0;
    virtual Typed<json::Value::Object> GetStringMap(const std::string& key) const = 0;
    virtual Typed<std::map<std::string, std::string>> GetStringMapString(const std::string& key) const = 0;
    virtual Typed<std::vector<std::string>> GetStringSlice(const std::string& key) const = 0;
    virtual Typed<std::string> GetStringWithDefault(const std::string& key, const std::string& defaultValue) const = 0;
    // The value, or the default when the key is absent or null.
    virtual json::Value GetWithDefault(const std::string& key, const json::Value& defaultValue) const = 0;
    // Stores the value and saves. A failed save gives "unable to save plugin
    // config: ..." and the value stays set in memory.
    virtual Status Set(const std::string& key, const json::Value& value) = 0;
};

// The store over a settings file at path, read and written by a DiskPersistor.
std::unique_ptr<PluginConfig> NewPluginConfig(const std::string& path);
std::unique_ptr<PluginConfig> NewPluginConfigFromPersistor(std::shared_ptr<configuration::Persistor> persistor);

}  // namespace pluginsdk
