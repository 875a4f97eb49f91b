/*
 * Saves and loads records through DiskPersistor on real files and checks the text, the permission
 * bits and the error each operation leaves behind. Two small record types, one nested in the
 * other, supply the JSON keys through their JSONFields overloads. Each test makes its own
 * TempHome, so no file passes from one test to another. The saves here use the overload without
 * changed keys, which writes the whole record and merges nothing.
 */
#include "sdk/nubira/configuration/persistor.h"

#include <gtest/gtest.h>

#include "support/temp_home.h"

namespace {

using testsupport::ModeOf;
using testsupport::ReadText;
using testsupport::TempHome;
using testsupport::WriteText;

struct Inner {
    std::string Name;
};
constexpr auto JSONFields(const Inner*) { return json::Fields(json::Field("Name", &Inner::Name)); }

struct Sample {
    std::string Region;
    int Count = 0;
    Inner Owner;
};
// The order of the fields here is the order of the keys in the saved text, so the expected strings
// below depend on it.
constexpr auto JSONFields(const Sample*) {
    return json::Fields(json::Field("Region", &Sample::Region), json::Field("Count", &Sample::Count),
                        json::Field("Owner", &Sample::Owner));
}

TEST(DiskPersistor, SaveCreatesOwnerOnlyDirectoriesAndIndentedFile) {
    TempHome home;
    configuration::DiskPersistor persistor(home.Nubira("sub/config.json"));
    ASSERT_TRUE(persistor.Save(Sample{"eu", 2, {"me"}}));
    EXPECT_EQ(ReadText(home.Nubira("sub/config.json")),
              "{\n  \"Region\": \"eu\",\n  \"Count\": 2,\n  \"Owner\": {\n    \"Name\": \"me\"\n  }\n}");
    // Both levels are checked, since the owner-only mode must hold for the parent directory as
    // well as the last one.
    EXPECT_EQ(ModeOf(home.Nubira()), 0700);
    EXPECT_EQ(ModeOf(home.Nubira("sub")), 0700);
    EXPECT_EQ(ModeOf(home.Nubira("sub/config.json")), 0600);

    // Saving another type over the same file shows that nothing of the Sample survives. The map
    // iterates in key order, so "a" comes out first although "b" was given first.
    std::map<std::string, int> map{{"b", 1}, {"a", 2}};
    ASSERT_TRUE(persistor.Save(map));
    EXPECT_EQ(ReadText(home.Nubira("sub/config.json")), "{\n  \"a\": 2,\n  \"b\": 1\n}");
}

TEST(DiskPersistor, LoadReplacesOnlyPresentFieldsAndMatchesKeysWithoutCase) {
    TempHome home;
    // "region" must still reach Region, "Unknown" must cause no error, and the absent Count and
    // Owner must keep 7 and "me".
    WriteText(home.Path("c.json"), R"({"region": "us", "Unknown": true})");
    configuration::DiskPersistor persistor(home.Path("c.json"));
    Sample sample{"eu", 7, {"me"}};
    ASSERT_TRUE(persistor.Load(sample));
    EXPECT_EQ(sample.Region, "us");
    EXPECT_EQ(sample.Count, 7);
    EXPECT_EQ(sample.Owner.Name, "me");
}

TEST(DiskPersistor, LoadFailures) {
    TempHome home;
    struct Case {
        const char* name;
        const char* content;  // nothing: no file
        configuration::LoadFailure failure;
    };
    // An empty file counts as malformed, not missing: reading it succeeds and decoding the empty
    // text is what fails.
    const Case cases[] = {
        {"missing", nullptr, configuration::LoadFailure::Missing},
        {"not json", "{\"Region\": ", configuration::LoadFailure::Malformed},
        {"empty", "", configuration::LoadFailure::Malformed},
        {"wrong type", R"({"Region": "us", "Count": "three"})", configuration::LoadFailure::Malformed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = home.Path(std::string(c.name) + ".json");
        if (c.content) WriteText(path, c.content);
        Sample sample;
        auto loaded = configuration::DiskPersistor(path).Load(sample);
        ASSERT_FALSE(loaded);
        EXPECT_EQ(loaded.error().failure, c.failure);
        EXPECT_FALSE(loaded.error().error.message.empty());
    }

    // Reads the file that the "wrong type" case wrote, so this has to come after the loop. Region
    // is filled even though Count is rejected.
    Sample partial;
    auto loaded = configuration::DiskPersistor(home.Path("wrong type.json")).Load(partial);
    EXPECT_EQ(partial.Region, "us");
    EXPECT_EQ(loaded.error().error.message, "json: cannot unmarshal string into field \"Count\" of type int32");

    // A directory is neither missing nor denied, so it ends in the remaining class, Unreadable.
    std::filesystem::create_directory(home.Path("dir.json"));
    auto directory = configuration::DiskPersistor(home.Path("dir.json")).Load(partial);
    EXPECT_EQ(directory.error().failure, configuration::LoadFailure::Unreadable);
    EXPECT_EQ(directory.error().error.message, "read " + home.Path("dir.json") + ": Is a directory");
}

}  // namespace
