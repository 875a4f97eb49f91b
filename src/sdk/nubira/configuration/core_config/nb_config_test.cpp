/*
 * Tests the part of ReadWriter that is kept in the host's file: first run, partial saves, bad
 * files, failed saves, defaults and concurrent use. Each test builds its repositories through
 * hostSettings, which puts the persistor under test beside an in-memory Cloud Foundry file. Disk
 * tests work in a TempHome, the others on a MemoryPersistor that counts writes and can be told to
 * fail. Errors never come back from a call, so the tests look for them in an ErrorLog.
 */
#include "sdk/nubira/configuration/core_config/nb_config_data.h"
#include "sdk/nubira/configuration/core_config/read_writer.h"

#include <gtest/gtest.h>

#include <thread>

#include "sdk/common/json/reader.h"
#include "support/memory_persistor.h"
#include "support/temp_home.h"

namespace {

using testsupport::ErrorLog;
using testsupport::MemoryPersistor;
using testsupport::ModeOf;
using testsupport::ReadText;
using testsupport::TempHome;
using testsupport::WriteText;

// The repository over the host's file, beside a Cloud Foundry file in memory.
std::unique_ptr<core_config::ReadWriter> hostSettings(std::shared_ptr<configuration::Persistor> persistor,
                                                      core_config::ErrorHandler handler) {
    // The Cloud Foundry side gets a file that already exists, so the errors a test counts come
    // from the host file.
    return core_config::NewCoreConfigFromPersistor(std::make_shared<MemoryPersistor>(R"({"ConfigVersion": 3})"),
                                                   std::move(persistor), std::move(handler));
}

// Every call makes a new persistor, so two repositories over one path have only the file in
// common.
std::shared_ptr<configuration::DiskPersistor> diskAt(const std::string& path) {
    return std::make_shared<configuration::DiskPersistor>(path);
}

// Compared as exact text: the keys follow the order of NBConfigData's JSONFields, the indent is
// two spaces, and no newline ends the text.
constexpr const char* FirstRunFile = R"({
  "Region": "",
  "IAMToken": "",
  "IAMRefreshToken": "",
  "Account": {
    "GUID": "",
    "Name": ""
  },
  "PluginRepos": [
    {
      "Name": "Nubira",
      "URL": "https://plugins.nubira.example"
    }
  ],
  "Locale": "",
  "Trace": "",
  "ColorEnabled": "",
  "HTTPTimeout": 0,
  "CLIInfoEndpoint": "",
  "CheckCLIVersionDisabled": false,
  "UsageStatsDisabled": false
})";

TEST(NBConfig, FirstRunWritesTheDefaultFile) {
    TempHome home;
    ErrorLog log;
    auto repo = hostSettings(diskAt(home.Nubira("config.json")), log.Handler());
    // Loading is lazy, so this read is what creates the file; the checks on disk must come after
    // it.
    EXPECT_EQ(repo->Region(), "");
    EXPECT_EQ(ReadText(home.Nubira("config.json")), FirstRunFile);
    // The file holds tokens, so only the owner may enter the directory or read the file.
    EXPECT_EQ(ModeOf(home.Nubira()), 0700);
    EXPECT_EQ(ModeOf(home.Nubira("config.json")), 0600);
    EXPECT_TRUE(log.errors.empty());
    ASSERT_EQ(repo->PluginRepos().size(), 1u);
}

TEST(NBConfig, SaveKeepsKeysItDoesNotKnowInTheirPlace) {
    TempHome home;
    // The unknown key sits between two known ones, and 1.50 would come back as 1.5 if the number
    // were parsed and printed again.
    WriteText(home.Nubira("config.json"),
              R"({"Region": "eu-de", "FutureSetting": {"b": 1.50, "a": true}, "Locale": "fr_FR"})");
    ErrorLog log;
    auto repo = hostSettings(diskAt(home.Nubira("config.json")), log.Handler());
    repo->SetIAMToken("Bearer t");
    // IAMToken was absent and goes in after Region, its neighbour in the JSONFields order. Known
    // keys that were neither present nor changed, such as Trace, are not added.
    EXPECT_EQ(ReadText(home.Nubira("config.json")), R"({
  "Region": "eu-de",
  "IAMToken": "Bearer t",
  "FutureSetting": {
    "b": 1.50,
    "a": true
  },
  "Locale": "fr_FR"
})");
    EXPECT_TRUE(log.errors.empty());
}

TEST(NBConfig, RepositoriesOverOneFileKeepEachOthersChanges) {
    TempHome home;
    const std::string path = home.Nubira("config.json");
    WriteText(path, R"({"Region": "us-south", "IAMToken": "Bearer old", "FutureSetting": 1})");
    ErrorLog log;
    auto login = hostSettings(diskAt(path), log.Handler());
    auto command = hostSettings(diskAt(path), log.Handler());
    ASSERT_EQ(command->Region(), "us-south");  // loaded before the login's changes
    login->SetRegion("eu-de");
    login->SetAccount({"acct-2", "Other"});
    // This repository still remembers us-south and no account. Writing its whole record would undo
    // the login, so the save may touch IAMToken alone.
    command->SetIAMToken("Bearer refreshed");
    core_config::NBConfigData onDisk;
    ASSERT_TRUE(json::Decode(ReadText(path), onDisk));
    EXPECT_EQ(onDisk.Region, "eu-de");
    EXPECT_EQ(onDisk.Account, (core_config::Account{"acct-2", "Other"}));
    EXPECT_EQ(onDisk.IAMToken, "Bearer refreshed");
    // Neither repository knows this key, yet it has to survive three saves.
    EXPECT_NE(ReadText(path).find("\"FutureSetting\": 1"), std::string::npos);
    EXPECT_TRUE(log.errors.empty());
}

TEST(NBConfig, BadFilesReachTheHandlerOnce) {
    struct Case {
        const char* name;
        const char* content;
        std::string wantError;
        std::string wantRegion;
    };
    // The first content breaks off after a comma, so nothing of it is used and Region is empty.
    // The second is well-formed with one value of the wrong type, so Region still loads as "eu".
    const Case cases[] = {
        {"not json", "{\"Region\": \"eu\",", "unexpected end of JSON input", ""},
        {"wrong type", R"({"Region": "eu", "HTTPTimeout": "slow", "UsageStatsDisabled": true})",
         "json: cannot unmarshal string into field \"HTTPTimeout\" of type int32", "eu"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempHome home;
        WriteText(home.Nubira("config.json"), c.content);
        ErrorLog log;
        auto repo = hostSettings(diskAt(home.Nubira("config.json")), log.Handler());
        EXPECT_EQ(repo->Region(), c.wantRegion);
        // The repeated read shows that a failed load is not tried again: the log must still hold
        // one error afterwards.
        EXPECT_EQ(repo->Region(), c.wantRegion);
        ASSERT_EQ(log.errors.size(), 1u);
        EXPECT_NE(log.errors[0].find(c.wantError), std::string::npos) << log.errors[0];
        // Reporting a bad file must leave its text as it was, without putting defaults in its
        // place.
        EXPECT_EQ(ReadText(home.Nubira("config.json")), c.content);
    }
}

TEST(NBConfig, WrongTypedValueKeepsEveryOtherField) {
    MemoryPersistor* memory = nullptr;
    auto persistor = std::make_shared<MemoryPersistor>(
        R"({"Region": "eu", "HTTPTimeout": "slow", "Account": {"GUID": "g", "Name": "n"}, "UsageStatsDisabled": true})");
    memory = persistor.get();
    ErrorLog log;
    auto repo = hostSettings(persistor, log.Handler());
    // Account and UsageStatsDisabled both stand after the bad HTTPTimeout in the text, so decoding
    // has to go on past the error.
    EXPECT_EQ(repo->Account(), (core_config::Account{"g", "n"}));
    EXPECT_TRUE(repo->UsageStatsDisabled());
    // The rejected value leaves the member at its initial 0.
    EXPECT_EQ(repo->HTTPTimeout(), 0);
    EXPECT_EQ(memory->writes, 0);
}

TEST(NBConfig, UnreadableFileIsReportedAndNeverOverwritten) {
    TempHome home;
    // A directory in the file's place makes the read fail even for root, which permission bits
    // would not do.
    std::filesystem::create_directories(home.Nubira("config.json"));
    ErrorLog log;
    auto repo = hostSettings(diskAt(home.Nubira("config.json")), log.Handler());
    repo->SetRegion("eu");
    // SetRegion causes both errors: first the load fails, then the save is refused because it
    // would replace content that was never read.
    ASSERT_EQ(log.errors.size(), 2u);
    EXPECT_EQ(log.errors[0], "read " + home.Nubira("config.json") + ": Is a directory");
    EXPECT_EQ(log.errors[1], "not saved, because the file could not be read: " + log.errors[0]);
    // The refused save does not roll back the value in memory.
    EXPECT_EQ(repo->Region(), "eu");
    EXPECT_TRUE(std::filesystem::is_directory(home.Nubira("config.json")));
}

using NBConfigDeathTest = ::testing::Test;

// EXPECT_EXIT runs the block in a child process, so the change of user ends with it. That change
// is needed because root passes permission checks and would see neither failure. Exit code 0 means
// that both scenarios held.
TEST(NBConfigDeathTest, PermissionProblemsReachTheHandler) {
    TempHome home;
    EXPECT_EXIT(
        {
            testsupport::BecomeUnprivilegedOwnerOf(home.Root());
            const std::string path = home.Nubira("config.json");
            const std::string valid = R"({"Region": "eu", "IAMToken": "Bearer secret"})";
            WriteText(path, valid);
            std::filesystem::permissions(path, std::filesystem::perms::none);
            ErrorLog log;
            {
                auto repo = hostSettings(diskAt(path), log.Handler());
                repo->SetRegion("us");
            }
            std::filesystem::permissions(path, std::filesystem::perms(0600));
            if (log.errors.empty() || log.errors[0] != "open " + path + ": Permission denied" ||
                ReadText(path) != valid) {
                // A failed gtest assertion in the child would not count in the parent, so a
                // mismatch is told through stderr and exit code 1.
                std::fprintf(stderr, "unreadable file: %s\n", log.errors.empty() ? "" : log.errors[0].c_str());
                std::_Exit(1);
            }

            // A read-only home: the first-run save fails.
            std::filesystem::create_directory(home.Path("ro"));
            std::filesystem::permissions(home.Path("ro"), std::filesystem::perms(0500));
            ErrorLog firstRun;
            auto fresh = hostSettings(diskAt(home.Path("ro/.nubira/config.json")), firstRun.Handler());
            if (fresh->PluginRepos().size() != 1 || firstRun.errors.size() != 1 ||
                firstRun.errors[0] != "mkdir " + home.Path("ro/.nubira") + ": Permission denied") {
                // Reached unless the default repository is still served from memory and the failed
                // mkdir is the only error reported.
                std::fprintf(stderr, "read-only home: %s\n", firstRun.errors.empty() ? "" : firstRun.errors[0].c_str());
                std::_Exit(1);
            }
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(NBConfig, FailedSaveKeepsTheChange) {
    auto persistor = std::make_shared<MemoryPersistor>("{}");
    // Only writing fails; "{}" loads normally, so the single logged error belongs to the save.
    persistor->writeError = "write config.json: No space left on device";
    ErrorLog log;
    auto repo = hostSettings(persistor, log.Handler());
    repo->SetAccount({"g", "n"});
    EXPECT_EQ(repo->Account(), (core_config::Account{"g", "n"}));
    EXPECT_EQ(log.errors, std::vector<std::string>{"write config.json: No space left on device"});
}

TEST(NBConfig, PluginRepos) {
    // An empty object is still an existing file, so this is no first run and no default repository
    // is registered.
    auto persistor = std::make_shared<MemoryPersistor>("{}");
    ErrorLog log;
    auto repo = hostSettings(persistor, log.Handler());
    EXPECT_TRUE(repo->PluginRepos().empty());
    EXPECT_FALSE(repo->PluginRepo("Repo"));

    repo->SetPluginRepo({"Repo", "https://one"});
    repo->SetPluginRepo({"Other", "https://other"});
    repo->SetPluginRepo({"REPO", "https://two"});
    // "Repo" and "REPO" both stay, because adding does not look for an existing name.
    ASSERT_EQ(repo->PluginRepos().size(), 3u);
    // Two entries match without regard to case; the one added first wins.
    EXPECT_EQ(repo->PluginRepo("rEpO"), (core_config::PluginRepo{"Repo", "https://one"}));

    // Removal follows the same rule and takes one entry, so "REPO" remains and becomes the match
    // for this name.
    repo->UnSetPluginRepo("repo");
    EXPECT_EQ(repo->PluginRepos(),
              (std::vector<core_config::PluginRepo>{{"Other", "https://other"}, {"REPO", "https://two"}}));

    const int writes = persistor->writes;
    repo->UnSetPluginRepo("nothing");
    // Removing an unknown name still saves once, although the list does not change.
    EXPECT_EQ(persistor->writes, writes + 1);
    EXPECT_EQ(repo->PluginRepos().size(), 2u);
    EXPECT_TRUE(log.errors.empty());
}

TEST(NBConfig, ValuesAndDefaults) {
    auto persistor = std::make_shared<MemoryPersistor>("{}");
    auto repo = hostSettings(persistor, nullptr);
    // Nothing is stored yet, so the getter gives the built-in address instead of an empty string.
    EXPECT_EQ(repo->CLIInfoEndpoint(), "https://clis.nubira.example/info");
    repo->SetCLIInfoEndpoint("https://info.localhost/info");
    EXPECT_EQ(repo->CLIInfoEndpoint(), "https://info.localhost/info");

    EXPECT_FALSE(repo->HasAccount());
    // HasAccount depends on the GUID alone: a name without a GUID is no account, while a GUID
    // without a name is one.
    repo->SetAccount({"", "named"});
    EXPECT_FALSE(repo->HasAccount());
    repo->SetAccount({"guid", ""});
    EXPECT_TRUE(repo->HasAccount());

    repo->SetHTTPTimeout(30);
    repo->SetCheckCLIVersionDisabled(true);
    repo->SetIAMRefreshToken("refresh");
    EXPECT_EQ(repo->HTTPTimeout(), 30);
    EXPECT_TRUE(repo->CheckCLIVersionDisabled());

    repo->SetRegion("eu");
    repo->SetIAMToken("Bearer t");
    // Ending the session clears the tokens and the account but keeps the region, which goes only
    // with ClearAPIInfo.
    repo->ClearSession();
    EXPECT_EQ(repo->IAMToken(), "");
    EXPECT_EQ(repo->IAMRefreshToken(), "");
    EXPECT_FALSE(repo->HasAccount());
    EXPECT_EQ(repo->Region(), "eu");
    repo->ClearAPIInfo();
    EXPECT_EQ(repo->Region(), "");
}

TEST(NBConfig, ConcurrentReadersAndWritersLeaveTheLastWrite) {
    TempHome home;
    ErrorLog log;
    auto repo = hostSettings(diskAt(home.Nubira("config.json")), log.Handler());
    std::vector<std::thread> threads;
    // Threads 0 and 2 write 25 regions each while 1 and 3 read through the same repository.
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&repo, t] {
            for (int i = 0; i < 25; ++i) {
                if (t % 2 == 0) {
                    repo->SetRegion("region-" + std::to_string(t) + "-" + std::to_string(i));
                } else {
                    (void)repo->Region();
                    (void)repo->PluginRepos();
                }
            }
        });
    }
    // The checks below read the log and the file without a lock, so all threads must have ended.
    for (std::thread& t : threads) t.join();
    EXPECT_TRUE(log.errors.empty());
    core_config::NBConfigData onDisk;
    ASSERT_TRUE(json::Decode(ReadText(home.Nubira("config.json")), onDisk));
    // Memory and file agree only if saves reach the disk in the same order as the changes reach
    // memory.
    EXPECT_EQ(onDisk.Region, repo->Region());
    // Either writer may finish last, but each counts upwards, so the final value is region-0-24 or
    // region-2-24.
    EXPECT_EQ(onDisk.Region.substr(onDisk.Region.size() - 3), "-24");
}

TEST(NBConfig, ConcurrentSavesOfSeparateRepositoriesLoseNothing) {
    // Each repository stands for a process of its own: without the lock
    // around each read-modify-write, one save would overwrite the other's.
    TempHome home;
    const std::string path = home.Nubira("config.json");
    ErrorLog log;
    auto region = hostSettings(diskAt(path), log.Handler());
    auto token = hostSettings(diskAt(path), log.Handler());
    (void)region->Region();
    (void)token->Region();
    // Both repositories have loaded by now, so each holds an outdated value for the key that the
    // other one is changing.
    std::thread a([&] {
        for (int i = 0; i < 40; ++i) region->SetRegion("region-" + std::to_string(i));
    });
    std::thread b([&] {
        for (int i = 0; i < 40; ++i) token->SetIAMToken("Bearer " + std::to_string(i));
    });
    a.join();
    b.join();
    EXPECT_TRUE(log.errors.empty());
    core_config::NBConfigData onDisk;
    ASSERT_TRUE(json::Decode(ReadText(path), onDisk));
    // Each thread counts from 0 to 39, and both last values survive only if every save merges its
    // own key into the current file.
    EXPECT_EQ(onDisk.Region, "region-39");
    EXPECT_EQ(onDisk.IAMToken, "Bearer 39");
}

}  // namespace
