/*
 * Tests how settings are looked up, stored and turned into URLs. MemoryConfig stands in for the
 * plug-in's settings file, and ScopedUnset keeps the process-wide environment from carrying values
 * between tests, since an environment variable wins over the store. The tests declare the
 * ScopedUnset before they touch a setting, then compare the text or URL that comes back.
 */
#include "plugin/session/configuration.h"

#include <gtest/gtest.h>

#include <map>

#include "sdk/common/platform/environment.h"

namespace session {
namespace {

// A settings store in memory.
class MemoryConfig : public pluginsdk::PluginConfig {
public:
    // Public so that a test can plant a stored value without SetConfig, which would also set the
    // environment variable and hide the store.
    std::map<std::string, json::Value> values;
    // Makes Set report an error after it has already put the value into the map.
    bool failSaves = false;

    Status Erase(const std::string& key) override {
        values.erase(key);
        return {};
    }
    bool Exists(const std::string& key) const override { return values.count(key) > 0; }
    std::optional<json::Value> Get(const std::string& key) const override {
        auto it = values.find(key);
        // A stored null counts as absent, so a lookup moves on to the default.
        if (it == values.end() || it->second.IsNull()) return std::nullopt;
        return it->second;
    }
    // The typed getters ignore the map: they return a fixed zero or empty value, or the default
    // passed in. A test that needs a stored value has to read it through Get or GetWithDefault.
    pluginsdk::Typed<bool> GetBool(const std::string&) const override { return false; }
    pluginsdk::Typed<bool> GetBoolWithDefault(const std::string&, bool d) const override { return d; }
    pluginsdk::Typed<double> GetFloat(const std::string&) const override { return 0.0; }
    pluginsdk::Typed<std::vector<double>> GetFloatSlice(const std::string&) const override { return {}; }
    pluginsdk::Typed<double> GetFloatWithDefault(const std::string&, double d) const override { return d; }
    pluginsdk::Typed<std::int64_t> GetInt(const std::string&) const override { return std::int64_t{0}; }
    pluginsdk::Typed<std::vector<std::int64_t>> GetIntSlice(const std::string&) const override { return {}; }
    pluginsdk::Typed<std::int64_t> GetIntWithDefault(const std::string&, std::int64_t d) const override { return d; }
    pluginsdk::Typed<std::string> GetString(const std::string&) const override { return std::string(); }
    pluginsdk::Typed<json::Value::Object> GetStringMap(const std::string&) const override { return {}; }
    pluginsdk::Typed<std::map<std::string, std::string>> GetStringMapString(const std::string&) const override { return {}; }
    pluginsdk::Typed<std::vector<std::string>> GetStringSlice(const std::string&) const override { return {}; }
    pluginsdk::Typed<std::string> GetStringWithDefault(const std::string&, const std::string& d) const override { return d; }
    json::Value GetWithDefault(const std::string& key, const json::Value& d) const override {
        auto v = Get(key);
        return v ? *v : d;
    }
    Status Set(const std::string& key, const json::Value& value) override {
        values[key] = value;
        if (failSaves) return Fail("unable to save plugin config: read-only file system");
        return {};
    }
};

// Clears the named environment variables on construction and again on destruction, so a test
// starts without them and leaves none behind even when an assertion ends it early. Values set
// before the test are not restored.
class ScopedUnset {
public:
    explicit ScopedUnset(std::vector<std::string> names) : names_(std::move(names)) {
        for (const auto& n : names_) platform::UnsetEnvironment(n);
    }
    ~ScopedUnset() {
        for (const auto& n : names_) platform::UnsetEnvironment(n);
    }

private:
    std::vector<std::string> names_;
};

TEST(EndpointSettings, ReadsEnvironmentThenStoreThenDefault) {
    ScopedUnset env({"api-version", "api-endpoint", "PELORIN_API_ENDPOINT_DEFAULT"});
    MemoryConfig config;
    EXPECT_EQ(GetHalvoAPIBaseURL(config), "https://pelorin.us-south.nubira.example/v1");
    config.values["api-version"] = "v1";
    config.values["api-endpoint"] = "http://api.localhost:1/";
    platform::SetEnvironment("api-version", "v2");
    // The variable's v2 beats the stored v1, while the endpoint, which has no variable, comes from
    // the store. Its trailing slash is kept, hence the double slash.
    EXPECT_EQ(GetHalvoAPIBaseURL(config), "http://api.localhost:1//v2");
    platform::SetEnvironment("api-version", "");
    // An empty variable counts as unset, so the stored v1 is found before the default x is needed.
    EXPECT_EQ(GetConfigWithDefault("api-version", "x", config), "v1");
}

TEST(EndpointSettings, RendersStoredValuesInPlainForm) {
    struct Case {
        json::Value stored;
        const char* want;
    };
    // The numbers pin the general format: 2 has no decimal point, and a million turns to exponent
    // form as 1e+06.
    const Case cases[] = {{json::Value("text"), "text"}, {json::Value(true), "true"}, {json::Value(2), "2"},
                          {json::Value(0.5), "0.5"}, {json::Value(1e6), "1e+06"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.want);
        ScopedUnset env({"k"});
        MemoryConfig config;
        config.values["k"] = c.stored;
        EXPECT_EQ(GetConfigWithDefault("k", "d", config), c.want);
    }
}

TEST(EndpointSettings, SetConfigSetsTheEnvironmentEvenWhenSavingFails) {
    ScopedUnset env({"api-endpoint", "api-skip-ssl-validation"});
    MemoryConfig config;
    config.failSaves = true;
    EXPECT_FALSE(SetConfig("api-endpoint", "http://new", config).has_value());
    // The first ten characters are exactly the new endpoint. Cutting there leaves out the version,
    // whose variable this test does not clear.
    EXPECT_EQ(GetHalvoAPIBaseURL(config).substr(0, 10), "http://new");
    config.failSaves = false;
    EXPECT_TRUE(SetConfig("api-skip-ssl-validation", true, config).has_value());
    // The boolean reaches the environment as the word true, its plain text form.
    EXPECT_STREQ(std::getenv("api-skip-ssl-validation"), "true");
}

TEST(EndpointSettings, ParseURLJoinsPaths) {
    struct Case {
        const char* base;
        const char* path;
        const char* want;
    };
    // In the fourth case the joined path /a//b/../c/./d/ shrinks to /a/c/d: the double slash
    // collapses, b is cancelled by the two dots, and the trailing slash goes. In the last case the
    // percent sign is itself escaped, so %2F becomes %252F.
    const Case cases[] = {
        {"https://h.example:30000", "ui", "https://h.example:30000/ui"},
        {"https://h.example:30000/api", "ui", "https://h.example:30000/api/ui"},
        {"http://h/v1/", "/clusters/c1", "http://h/v1/clusters/c1"},
        {"http://h/a//b/../c?x=1#f", "./d/", "http://h/a/c/d?x=1#f"},
        {"http://h/v1", "/clusters/a%2Fb", "http://h/v1/clusters/a%252Fb"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.base);
        auto got = ParseURL(c.base, c.path);
        // Stops the test on a failed parse, because the next line reads the result's value.
        ASSERT_TRUE(got) << got.error().message;
        EXPECT_EQ(*got, c.want);
    }
    // A port that is not a number and a malformed percent escape in the base are errors, not text
    // to pass through.
    EXPECT_FALSE(ParseURL("http://h:port/", "ui"));
    EXPECT_FALSE(ParseURL("http://h/%zz", "ui"));
}

TEST(EndpointSettings, PrintJSONEscapesMarkup) {
    EXPECT_EQ(PrintJSON(std::string("a&b")), "\"a\\u0026b\"");
}

}  // namespace
}  // namespace session
