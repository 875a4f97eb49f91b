/*
 * Checks the settings store at two levels. Conversions, defaults and save failures run over a
 * MemoryPersistor, where the stored text is given directly and writes can be counted or made to
 * fail. File creation, layout, merging and unusable files run over real files in a TempHome.
 * Stores load lazily and keep their values in memory, so tests that want to know what is on disk
 * read the file or open a fresh store over it.
 */
#include "sdk/plugin/plugin_config.h"

#include <gtest/gtest.h>

#include "support/memory_persistor.h"
#include "support/temp_home.h"
#include "sdk/plugin/abort.h"

namespace {

using testsupport::MemoryPersistor;
using testsupport::ModeOf;
using testsupport::ReadText;
using testsupport::TempHome;
using testsupport::WriteText;

// Keys mostly name the value they hold, so a row in the tables below can be read alone. "tooLarge"
// is 2^63 as text, one more than the largest 64-bit signed integer, and "huge" is a number far
// beyond that range.
constexpr const char* StoredValues = R"({
  "text": "text", "false": false, "true": true, "three": 3, "half": 0.5, "big": 1e21, "huge": 1e300,
  "negative": -2.9, "twoNine": 2.9, "hex": "0x10", "octal": "010", "signed": "+7", "minus": "-42",
  "tooLarge": "9223372036854775808", "TRUE": "TRUE", "t": "t", "False": "False", "zero": "0", "yes": "yes",
  "one": 1, "floatText": "1e3", "plusFloat": "+1.5", "list": ["a", 1, true], "numbers": ["0x10", 2.9],
  "mixed": ["a", null], "object": {"a": 1, "b": "x"}, "nested": {"a": [1]}, "null": null
})";

// Each call builds its own persistor, so changes in one test cannot reach another.
std::unique_ptr<pluginsdk::PluginConfig> storeWith(const std::string& text) {
    return pluginsdk::NewPluginConfigFromPersistor(std::make_shared<MemoryPersistor>(text));
}

template <class T>
struct Row {
    const char* key;
    // Not compared when typeError is set; such rows carry only a filler value.
    T want;
    const char* typeError;  // nothing when the read succeeds
};

// Callers name T themselves, since it cannot be deduced from nested braces; the type of read is
// deduced.
template <class T, class Read>
void checkRows(std::initializer_list<Row<T>> rows, Read read) {
    for (const Row<T>& row : rows) {
        SCOPED_TRACE(row.key);
        const pluginsdk::Typed<T> got = read(row.key);
        if (row.typeError) {
            // A failed ASSERT leaves only this function: the remaining rows of the table are
            // skipped, but the test goes on with the next table.
            ASSERT_FALSE(got.has_value());
            EXPECT_EQ(got.error().Key, row.key);
            EXPECT_EQ(got.error().ExpectedType, row.typeError);
        } else {
            ASSERT_TRUE(got.has_value()) << got.error().Message();
            EXPECT_EQ(*got, row.want);
        }
    }
}

TEST(PluginConfig, TypedReadsConvert) {
    auto store = storeWith(StoredValues);
    const auto& s = *store;
    // Booleans and numbers have a text form, and 1e21 is written out in full digits, not with an
    // exponent. Lists and objects have none and give an error.
    checkRows<std::string>({{"text", "text", nullptr},
                            {"false", "false", nullptr},
                            {"three", "3", nullptr},
                            {"half", "0.5", nullptr},
                            {"big", "1000000000000000000000", nullptr},
                            {"absent", "", nullptr},
                            {"null", "", nullptr},
                            {"list", "", "string"},
                            {"object", "", "string"}},
                           [&](const char* k) { return s.GetString(k); });
    // Texts such as "TRUE", "t" and "0" count as booleans, but the number 1 does not, nor does
    // "yes".
    checkRows<bool>({{"true", true, nullptr},
                     {"TRUE", true, nullptr},
                     {"t", true, nullptr},
                     {"False", false, nullptr},
                     {"zero", false, nullptr},
                     {"absent", false, nullptr},
                     {"one", false, "bool"},
                     {"yes", false, "bool"}},
                    [&](const char* k) { return s.GetBool(k); });
    // Fractions are cut towards zero, so 2.9 gives 2 and -2.9 gives -2. Text may carry a sign or a
    // base prefix: "0x10" is 16 and "010" is octal 8. Values out of range are errors and are not
    // clamped.
    checkRows<std::int64_t>({{"twoNine", 2, nullptr},
                             {"negative", -2, nullptr},
                             {"hex", 16, nullptr},
                             {"octal", 8, nullptr},
                             {"signed", 7, nullptr},
                             {"minus", -42, nullptr},
                             {"absent", 0, nullptr},
                             {"true", 0, "int"},
                             {"text", 0, "int"},
                             {"huge", 0, "int"},
                             {"tooLarge", 0, "int"}},
                            [&](const char* k) { return s.GetInt(k); });
    // Exponents and a leading plus are accepted in text, so "1e3" is 1000; a boolean is not a
    // number.
    checkRows<double>({{"half", 0.5, nullptr},
                       {"floatText", 1000, nullptr},
                       {"plusFloat", 1.5, nullptr},
                       {"absent", 0, nullptr},
                       {"text", 0, "float64"},
                       {"false", 0, "float64"}},
                      [&](const char* k) { return s.GetFloat(k); });
    // A null counts as absent only at the top level. Inside a list it is an item that does not
    // convert, so "mixed" fails as a whole.
    checkRows<std::vector<std::string>>({{"list", {"a", "1", "true"}, nullptr},
                                         {"absent", {}, nullptr},
                                         {"mixed", {}, "[]string"},
                                         {"text", {}, "[]string"}},
                                        [&](const char* k) { return s.GetStringSlice(k); });
    // Items follow the rules for single integers: "0x10" and 2.9 become 16 and 2, and "list"
    // already fails at "a".
    checkRows<std::vector<std::int64_t>>({{"numbers", {16, 2}, nullptr}, {"list", {}, "[]int"}},
                                         [&](const char* k) { return s.GetIntSlice(k); });
    // The same "numbers" list fails here, because the text "0x10" reads as an integer but not as a
    // float.
    checkRows<std::vector<double>>({{"numbers", {}, "[]float64"}, {"absent", {}, nullptr}},
                                   [&](const char* k) { return s.GetFloatSlice(k); });
    // "nested" fails because its item is a list, which has no text form; the next table reads the
    // same key with its items unconverted.
    checkRows<std::map<std::string, std::string>>({{"object", {{"a", "1"}, {"b", "x"}}, nullptr},
                                                   {"nested", {}, "map[string]string"},
                                                   {"list", {}, "map[string]string"}},
                                                  [&](const char* k) { return s.GetStringMapString(k); });
    checkRows<json::Value::Object>({{"nested", {{"a", json::Value(json::Value::Array{1})}}, nullptr},
                                    {"absent", {}, nullptr},
                                    {"list", {}, "map[string]any"}},
                                   [&](const char* k) { return s.GetStringMap(k); });
}

TEST(PluginConfig, DefaultsAndPresence) {
    auto store = storeWith(StoredValues);
    EXPECT_EQ(store->GetStringWithDefault("absent", "d"), "d");
    EXPECT_EQ(store->GetStringWithDefault("null", "d"), "d");
    EXPECT_EQ(store->GetIntWithDefault("absent", 5), 5);
    // The key is named "true" and holds a boolean. The default 5 does not hide that it is no
    // integer.
    EXPECT_EQ(store->GetIntWithDefault("true", 5).error().Message(),
              "plugin config: true - unable to convert value to type int.");
    EXPECT_EQ(store->GetBoolWithDefault("absent", true), true);
    EXPECT_EQ(store->GetFloatWithDefault("absent", 1.5), 1.5);
    EXPECT_EQ(store->GetWithDefault("null", "d"), json::Value("d"));
    // The type of the default has no influence: the stored number is returned although the default
    // is text.
    EXPECT_EQ(store->GetWithDefault("three", "d"), json::Value(3));
    // Presence depends on null, not on truth: a stored false is there.
    EXPECT_TRUE(store->Exists("false"));
    EXPECT_FALSE(store->Exists("null"));
    EXPECT_FALSE(store->Exists("absent"));
    EXPECT_FALSE(store->Get("null"));
}

TEST(PluginConfig, MissingFileIsCreatedOnFirstUse) {
    TempHome home;
    const std::string path = home.Nubira("plugins/pelorin-service/config.json");
    auto store = pluginsdk::NewPluginConfig(path);
    // Building the store touches nothing on disk; the read below is what creates the file.
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_FALSE(store->Get("api-endpoint"));
    EXPECT_EQ(ReadText(path), "{}");
    // Both missing parent folders are created, and each is open to its owner only, like the file.
    EXPECT_EQ(ModeOf(home.Nubira("plugins")), 0700);
    EXPECT_EQ(ModeOf(home.Nubira("plugins/pelorin-service")), 0700);
    EXPECT_EQ(ModeOf(path), 0600);
}

TEST(PluginConfig, WritesTheWholeFileSortedByKey) {
    TempHome home;
    const std::string path = home.Path("config.json");
    // Neither key is set again below, so their place in the result shows that loaded values are
    // written back as well.
    WriteText(path, R"({"api-version": "v1", "zeta": 0.5})");
    auto store = pluginsdk::NewPluginConfig(path);
    // The keys are set out of alphabetical order on purpose, so the sorted file cannot come from
    // the order of the calls.
    ASSERT_TRUE(store->Set("latest-version", "0.1.230"));
    ASSERT_TRUE(store->Set("api-endpoint", "https://a.example/?x=<y>&z"));
    ASSERT_TRUE(store->Set("count", 3));
    ASSERT_TRUE(store->Set("api-skip-ssl-validation", true));
    EXPECT_EQ(ReadText(path), R"({
  "api-endpoint": "https://a.example/?x=\u003cy\u003e\u0026z",
  "api-skip-ssl-validation": true,
  "api-version": "v1",
  "count": 3,
  "latest-version": "0.1.230",
  "zeta": 0.5
})");
    ASSERT_TRUE(store->Erase("count"));
    ASSERT_TRUE(store->Erase("api-version"));
    // A fresh store has no memory of the calls above, so this proves what the file holds.
    EXPECT_EQ(pluginsdk::NewPluginConfig(path)->GetString("api-endpoint"), "https://a.example/?x=<y>&z");
    EXPECT_FALSE(pluginsdk::NewPluginConfig(path)->Exists("count"));
}

TEST(PluginConfig, StoresOverOneFileKeepEachOthersKeys) {
    // Two processes: one runs "api --skip-ssl-validation" while the other's
    // update check saves its result; a newer plug-in's key is left alone.
    TempHome home;
    const std::string path = home.Path("config.json");
    // The text starts with a UTF-8 byte order mark, which must neither stop the load nor come back
    // in the saved file. The inner keys stand as z before a to show whether their order is kept.
    WriteText(path, "\xEF\xBB\xBF{\"FutureSetting\": {\"z\": 1, \"a\": 2}, \"api-endpoint\": \"https://old\"}");
    auto api = pluginsdk::NewPluginConfig(path);
    auto updateCheck = pluginsdk::NewPluginConfig(path);
    ASSERT_EQ(api->GetString("api-endpoint"), "https://old");
    ASSERT_EQ(updateCheck->GetString("latest-version"), "");
    ASSERT_TRUE(api->Set("api-endpoint", "https://new"));
    ASSERT_TRUE(api->Set("api-skip-ssl-validation", true));
    ASSERT_TRUE(updateCheck->Set("latest-version", "1.2.3"));
    // Only the top level is sorted; the object inside keeps its own order.
    EXPECT_EQ(ReadText(path), R"({
  "FutureSetting": {
    "z": 1,
    "a": 2
  },
  "api-endpoint": "https://new",
  "api-skip-ssl-validation": true,
  "latest-version": "1.2.3"
})");
    // A removal has to reach the file like any other change, although this store never set the key
    // itself and the file holds a newer value than its memory.
    ASSERT_TRUE(updateCheck->Erase("api-endpoint"));
    auto after = pluginsdk::NewPluginConfig(path);
    EXPECT_FALSE(after->Exists("api-endpoint"));
    EXPECT_EQ(after->GetBool("api-skip-ssl-validation"), true);
    EXPECT_TRUE(after->Exists("FutureSetting"));
}

TEST(PluginConfig, EraseOfAnAbsentKeyStillWrites) {
    auto persistor = std::make_shared<MemoryPersistor>("{}");
    auto store = pluginsdk::NewPluginConfigFromPersistor(persistor);
    ASSERT_TRUE(store->Erase("absent"));
    // The persistor already has a text, so the load creates nothing, and the one write counted is
    // the one made by Erase.
    EXPECT_EQ(persistor->writes, 1);
    EXPECT_EQ(*persistor->Text(), "{}");
}

TEST(PluginConfig, FailedSaveKeepsTheChange) {
    auto persistor = std::make_shared<MemoryPersistor>("{}");
    // Only writing fails; the load of "{}" still works, so Set gets as far as its save.
    persistor->writeError = "open config.json: Read-only file system";
    auto store = pluginsdk::NewPluginConfigFromPersistor(persistor);
    const Status saved = store->Set("api-version", "v2");
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().message, "unable to save plugin config: open config.json: Read-only file system");
    // Answered from memory, where the value stays although it never reached the store behind it.
    EXPECT_EQ(store->GetString("api-version"), "v2");
}

// Covers broken JSON, JSON of the wrong kind and a path that cannot be read as a file. In each
// case the first operation must end the command and leave what is there untouched.
TEST(PluginConfig, UnusableFileEndsTheCommand) {
    TempHome home;
    struct Case {
        const char* name;
        std::function<void(const std::string&)> prepare;
        std::string want;
    };
    const Case cases[] = {
        {"not json", [](const std::string& p) { WriteText(p, "{\"a\": "); }, "unexpected end of JSON input"},
        {"not an object", [](const std::string& p) { WriteText(p, "[1]"); },
         "json: cannot unmarshal array into value of type object"},
        {"a directory", [](const std::string& p) { std::filesystem::create_directories(p); }, "Is a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has a folder named after it, so what one case prepares does not disturb the
        // next.
        const std::string path = home.Path(std::string(c.name) + "/config.json");
        c.prepare(path);
        // A directory has no text to compare; the empty string makes the check at the end of the
        // loop skip it.
        const std::string before = std::filesystem::is_directory(path) ? "" : ReadText(path);
        auto store = pluginsdk::NewPluginConfig(path);
        // The first operation is a write on purpose, since a store that took the failed load for
        // empty settings would save over the file here.
        try {
            (void)store->Set("api-version", "v1");
            ADD_FAILURE() << "no abort";
        } catch (const pluginsdk::Abort& abort) {
            // Only a part of the message is compared, so other text may stand around it. An abort
            // without a message fails the check, because the empty text contains none of the
            // wanted parts.
            EXPECT_NE(abort.message.value_or("").find(c.want), std::string::npos) << abort.message.value_or("(none)");
        }
        if (!before.empty()) {
            EXPECT_EQ(ReadText(path), before);
        }
    }
}

}  // namespace
