/*
 * Checks MergeSettings and HoldsObject on literal JSON texts, without touching any file. The main
 * test runs a table of merges in which only the changed keys decide what is written, and a second
 * one adds a fits rule that forces a replacement. Results are compared as whole strings, so order,
 * indentation and number spelling are all part of what is checked.
 */
#include "sdk/nubira/configuration/settings_merge.h"

#include <gtest/gtest.h>

namespace {

using configuration::ChangedKeys;
using configuration::MergeRules;
using configuration::MergeSettings;

TEST(MergeSettings, AppliesOnlyTheChangedKeysToTheFileAsItIs) {
    struct Case {
        const char* name;
        std::string current;
        std::string ours;
        ChangedKeys changed;
        std::string want;
        // The defaults are the matching rules a record gets from Persistor; cases about exact or
        // sorted keys override them.
        bool foldCase = true;
        bool sortedKeys = false;
    };
    // In the case with two spellings there is no exact "Region", so "region" at index 0 keeps its
    // place, "REGION" at index 2 is erased, and the record's spelling is written. With nothing
    // changed the text is still rewritten, which is why "<" comes out escaped.
    const Case cases[] = {
        {"unknown keys stay in their place, unchanged keys keep the file's value",
         R"({"Region": "eu-de", "FutureSetting": {"b": 1.50, "a": [1e2, null]}, "IAMToken": "other"})",
         R"({"Region": "us-south", "IAMToken": "mine"})",
         {"Region"},
         "{\n  \"Region\": \"us-south\",\n  \"FutureSetting\": {\n    \"b\": 1.50,\n    \"a\": [\n      1e2,\n"
         "      null\n    ]\n  },\n  \"IAMToken\": \"other\"\n}"},
        {"a nested value is written whole",
         R"({"Account": {"GUID": "g", "Name": "n", "Extra": 1}})",
         R"({"Account": {"GUID": "mine", "Name": ""}})",
         {"Account"},
         "{\n  \"Account\": {\n    \"GUID\": \"mine\",\n    \"Name\": \"\"\n  }\n}"},
        {"new keys go beside their neighbours in the record's order",
         R"({"X": 0, "B": 2, "Y": 0})",
         R"({"A": 1, "B": 2, "C": 3, "D": 4})",
         {"A", "C", "D"},
         "{\n  \"X\": 0,\n  \"A\": 1,\n  \"B\": 2,\n  \"C\": 3,\n  \"D\": 4,\n  \"Y\": 0\n}"},
        {"with no neighbour a new key goes last", R"({"X": 0})", R"({"A": 1})", {"A"},
         "{\n  \"X\": 0,\n  \"A\": 1\n}"},
        {"a key spelt in another case keeps its place, its other spellings go",
         R"({"region": "a", "X": 1, "REGION": "b"})", R"({"Region": "mine"})", {"Region"},
         "{\n  \"Region\": \"mine\",\n  \"X\": 1\n}"},
        {"without case folding other spellings are other keys", R"({"Key": 1, "key": 2})", R"({"key": 3})",
         {"key"}, "{\n  \"Key\": 1,\n  \"key\": 3\n}", false},
        {"a changed key the record no longer holds is removed", R"({"a": 1, "gone": 2, "z": 3})", R"({"a": 1})",
         {"gone"}, "{\n  \"a\": 1,\n  \"z\": 3\n}", false},
        {"nothing changed rewrites the file's content", R"({"b":1,"a":"x<y"})", R"({})", {},
         "{\n  \"b\": 1,\n  \"a\": \"x\\u003cy\"\n}"},
        {"an empty result", R"({"gone": 1})", R"({})", {"gone"}, "{}"},
        {"sorted keys: a new key goes before the first greater one", R"({"a": 1, "c": 3, "z": 0})",
         R"({"b": 2, "d": 4})", {"b", "d"}, "{\n  \"a\": 1,\n  \"b\": 2,\n  \"c\": 3,\n  \"d\": 4,\n  \"z\": 0\n}", false,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A null fits accepts every value, so no case here can replace a key that is not in
        // changed.
        EXPECT_EQ(MergeSettings(c.current, c.ours, c.changed, MergeRules{c.foldCase, c.sortedKeys, nullptr}), c.want);
    }
}

TEST(MergeSettings, AKnownValueThatDoesNotFitIsReplaced) {
    // The rule sees the value's raw JSON text, quotes included, and accepts every key other than
    // SSLDisabled.
    MergeRules rules{true, false, [](std::string_view key, std::string_view value) {
                         return key != "SSLDisabled" || value.find("true") != std::string_view::npos ||
                                value.find("false") != std::string_view::npos;
                     }};
    // With no changed keys, only the failed fit replaces "yes" by false. Extra stays because the
    // record does not hold it, and Other is not added because the file has no value of it that
    // could fail.
    EXPECT_EQ(MergeSettings(R"({"SSLDisabled": "yes", "Extra": "yes"})", R"({"SSLDisabled": false, "Other": 1})", {},
                            rules),
              "{\n  \"SSLDisabled\": false,\n  \"Extra\": \"yes\"\n}");
}

TEST(HoldsObject, OnlyAWholeObject) {
    EXPECT_TRUE(configuration::HoldsObject(" {\"a\": 1}\n"));
    EXPECT_TRUE(configuration::HoldsObject("{}"));
    // Blank texts hold no value, and the array and null are valid JSON but not objects. The
    // byte-order mark is rejected as well, so UpdateSettingsFile strips it before asking.
    for (const char* text : {"", "  ", "[1]", "null", "{\"a\": 1", "{} x", "\xEF\xBB\xBF{}"}) {
        EXPECT_FALSE(configuration::HoldsObject(text)) << text;
    }
}

}  // namespace
