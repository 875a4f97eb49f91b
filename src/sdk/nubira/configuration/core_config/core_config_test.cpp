/*
 * Exercises the joined configuration through its public factories, with real files in a temporary
 * home or with persistors held in memory. The tests check which file a value lands in, that a save
 * keeps what another instance wrote meanwhile, when the disk is read again, and which values the
 * two clearing operations leave alone. Since loading is lazy, several tests read a value early
 * just to fix the moment at which an instance takes its snapshot.
 */
#include <gtest/gtest.h>

#include "sdk/nubira/configuration/core_config/read_writer.h"
#include "support/memory_persistor.h"
#include "support/temp_home.h"

namespace {

using testsupport::ErrorLog;
using testsupport::MemoryPersistor;
using testsupport::ReadText;
using testsupport::TempHome;
using testsupport::WriteText;

TEST(CoreConfig, NewCoreConfigUsesTheStandardLocations) {
    // The temporary home has to exist before the configuration is created, because the default
    // paths are worked out in that call.
    TempHome home;
    ErrorLog log;
    auto config = core_config::NewCoreConfig(log.Handler());
    EXPECT_FALSE(std::filesystem::exists(home.Nubira()));  // nothing read before the first operation
    config->SetRegion("eu-de");
    config->SetAPIEndpoint("https://api.localhost:1");
    // The region goes to the host's file and the endpoint to the Cloud Foundry file, where its key
    // is Target.
    EXPECT_NE(ReadText(home.Nubira("config.json")).find("\"Region\": \"eu-de\""), std::string::npos);
    EXPECT_NE(ReadText(home.Nubira(".cf/config.json")).find("\"Target\": \"https://api.localhost:1\""),
              std::string::npos);
    EXPECT_TRUE(log.errors.empty());
}

// Two instances stand in for two processes. One loads, the other logs in and saves, then the first
// saves renewed tokens from a record that is out of date.
TEST(CoreConfig, ALoginDuringATokenRefreshSurvivesTheRefreshsSave) {
    TempHome home;
    const std::string hostFile = home.Nubira("config.json");
    const std::string cfFile = home.Nubira(".cf/config.json");
    WriteText(hostFile, R"({"Region": "us-south", "IAMToken": "Bearer old", "FutureSetting": "host"})");
    WriteText(cfFile, R"({"ConfigVersion": 3, "FutureSetting": "cf", "Target": "https://api.one",)"
                      R"( "AccessToken": "bearer old", "OrganizationFields": {"GUID": "o1", "Name": "one"}})");
    ErrorLog log;
    // The command has read the files before the login writes them.
    auto command = core_config::NewCoreConfigFromPath(cfFile, hostFile, log.Handler());
    // These two reads make the command load both files now. Without them it would load only at its
    // first save, after the login, and the test would prove nothing.
    ASSERT_EQ(command->Region(), "us-south");
    ASSERT_EQ(command->OrganizationFields().Name, "one");

    auto login = core_config::NewCoreConfigFromPath(cfFile, hostFile, log.Handler());
    login->SetAPIEndpoint("https://api.two");
    login->SetRegion("eu-de");
    login->SetOrganizationFields({"o2", "two", {}});
    login->SetSpaceFields({"s2", "dev", false});
    login->SetIAMToken("Bearer login");

    // The command still holds "us-south" and organization "one" in memory. Only the keys it sets
    // may reach the disk, so the login's "eu-de" and "two" must survive these saves.
    command->SetIAMToken("Bearer refreshed");
    command->SetIAMRefreshToken("iam-refresh");
    command->SetUAAToken("bearer refreshed");
    command->SetUAARefreshToken("uaa-refresh");

    // A fresh instance is needed to see the disk, as the command would answer from its own older
    // record.
    auto after = core_config::NewCoreConfigFromPath(cfFile, hostFile, log.Handler());
    EXPECT_EQ(after->APIEndpoint(), "https://api.two");
    EXPECT_EQ(after->Region(), "eu-de");
    EXPECT_EQ(after->OrganizationFields().Name, "two");
    EXPECT_EQ(after->SpaceFields().Name, "dev");
    // Both instances set this key, and the later save wins.
    EXPECT_EQ(after->IAMToken(), "Bearer refreshed");
    EXPECT_EQ(after->IAMRefreshToken(), "iam-refresh");
    EXPECT_EQ(after->UAAToken(), "bearer refreshed");
    EXPECT_EQ(after->UAARefreshToken(), "uaa-refresh");
    // The whole text is compared: the new refresh token sits beside the known keys, and the
    // unknown FutureSetting is carried along.
    EXPECT_EQ(ReadText(hostFile), R"({
  "Region": "eu-de",
  "IAMToken": "Bearer refreshed",
  "IAMRefreshToken": "iam-refresh",
  "FutureSetting": "host"
})");
    // Here the unknown key also keeps its place directly after ConfigVersion.
    EXPECT_TRUE(ReadText(cfFile).starts_with("{\n  \"ConfigVersion\": 3,\n  \"FutureSetting\": \"cf\",\n"))
        << ReadText(cfFile);
    EXPECT_TRUE(log.errors.empty());
}

// What a renewal in another process stored is seen after Reload.
TEST(CoreConfig, ReloadReadsBothFilesFromTheDiskAgain) {
    TempHome home;
    const std::string hostFile = home.Nubira("config.json");
    const std::string cfFile = home.Nubira(".cf/config.json");
    WriteText(hostFile, R"({"IAMToken": "Bearer old", "IAMRefreshToken": "r-old"})");
    WriteText(cfFile, R"({"ConfigVersion": 3, "AccessToken": "bearer old", "RefreshToken": "u-old"})");
    ErrorLog log;
    auto config = core_config::NewCoreConfigFromPath(cfFile, hostFile, log.Handler());
    // Loads both files before they are rewritten below; otherwise the first read would already see
    // the new text and Reload would not be tested.
    ASSERT_EQ(config->IAMToken(), "Bearer old");
    ASSERT_EQ(config->UAAToken(), "bearer old");

    WriteText(hostFile, R"({"IAMToken": "Bearer other", "IAMRefreshToken": "r-other"})");
    WriteText(cfFile, R"({"ConfigVersion": 3, "AccessToken": "bearer other", "RefreshToken": "u-other"})");
    EXPECT_EQ(config->IAMToken(), "Bearer old");  // read once
    config->Reload();
    // Both values of each pair are checked, so that an access token is not renewed without its
    // refresh token.
    EXPECT_EQ(config->IAMToken(), "Bearer other");
    EXPECT_EQ(config->IAMRefreshToken(), "r-other");
    EXPECT_EQ(config->UAAToken(), "bearer other");
    EXPECT_EQ(config->UAARefreshToken(), "u-other");
    EXPECT_TRUE(log.errors.empty());
}

TEST(CoreConfig, EachValueComesFromItsOwnFile) {
    TempHome home;
    // The host's file is given keys that belong to the Cloud Foundry file, to show that they are
    // not consulted.
    WriteText(home.Nubira("config.json"), R"({"Locale": "fr_FR", "Trace": "true", "ColorEnabled": "true"})");
    WriteText(home.Nubira(".cf/config.json"), R"({"ConfigVersion": 3, "Locale": "de_DE"})");
    auto config =
        core_config::NewCoreConfigFromPath(home.Nubira(".cf/config.json"), home.Nubira("config.json"), nullptr);
    EXPECT_EQ(config->Locale(), "de_DE");
    // The Cloud Foundry file lacks this key, so the answer is empty rather than the "true" in the
    // host's file.
    EXPECT_EQ(config->Trace(), "");
    EXPECT_EQ(config->ColorEnabled(), "");
}

TEST(CoreConfig, ClearingSessionAndAPIInfo) {
    auto cf = std::make_shared<MemoryPersistor>(R"({"ConfigVersion": 3})");
    auto nb = std::make_shared<MemoryPersistor>("{}");
    auto config = core_config::NewCoreConfigFromPersistor(cf, nb, nullptr);
    // Fills in every value that either clearing operation touches. It runs before each of them, so
    // that a value found empty was emptied by that operation.
    auto login = [&] {
        config->SetRegion("eu-de");
        config->SetIAMToken("Bearer iam");
        config->SetIAMRefreshToken("iam-refresh");
        config->SetAccount({"acct", "Account"});
        config->SetAPIEndpoint("https://api.example");
        config->SetUAAToken("Bearer uaa");
        config->SetUAARefreshToken("uaa-refresh");
        config->SetOrganizationFields({"o", "org", {}});
        config->SetSpaceFields({"s", "space", false});
    };

    login();
    config->ClearSession();
    // Region and endpoint describe the target, not the session, and so remain.
    EXPECT_EQ(config->Region(), "eu-de");
    EXPECT_EQ(config->APIEndpoint(), "https://api.example");
    EXPECT_EQ(config->IAMToken(), "");
    EXPECT_EQ(config->IAMRefreshToken(), "");
    EXPECT_FALSE(config->HasAccount());
    EXPECT_EQ(config->UAAToken(), "");
    EXPECT_EQ(config->UAARefreshToken(), "");
    EXPECT_FALSE(config->HasOrganization());
    EXPECT_FALSE(config->HasSpace());
    // Searches the saved text, not just the record, for leftovers of "Bearer iam" and
    // "iam-refresh". The search is case-sensitive, so a key such as IAMToken does not match.
    EXPECT_EQ(nb->Text()->find("iam"), std::string::npos);
    EXPECT_EQ(cf->Text()->find("uaa"), std::string::npos);

    // The session was emptied above, so it is filled again to show that the next call leaves it
    // alone.
    login();
    config->ClearAPIInfo();
    EXPECT_EQ(config->Region(), "");
    EXPECT_EQ(config->APIEndpoint(), "");
    EXPECT_EQ(config->IAMToken(), "Bearer iam");
    EXPECT_EQ(config->IAMRefreshToken(), "iam-refresh");
    EXPECT_EQ(config->UAAToken(), "Bearer uaa");
    EXPECT_EQ(config->UAARefreshToken(), "uaa-refresh");
    EXPECT_TRUE(config->HasAccount());
    EXPECT_TRUE(config->HasOrganization());
}

}  // namespace
