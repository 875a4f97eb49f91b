/*
 * Checks where the settings paths lead for a set, an empty and an absent NUBIRA_HOME, and that the
 * scratch directory is created owner-only. ScopedEnv and TempHome supply the environment, since
 * the functions under test take their base from it.
 */
#include "sdk/nubira/configuration/config_helpers/config_helpers.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include "support/temp_home.h"

namespace {

using testsupport::ModeOf;
using testsupport::ScopedEnv;
using testsupport::TempHome;

TEST(ConfigHelpers, LocationsBelowNubiraHome) {
    // The doubled and the trailing slash are deliberate: the joined paths must come out as
    // /data/me/.
    ScopedEnv home("NUBIRA_HOME", "/data//me/");
    EXPECT_EQ(configuration::ConfigDir(), "/data/me/.nubira");
    EXPECT_EQ(configuration::ConfigFilePath(), "/data/me/.nubira/config.json");
    EXPECT_EQ(configuration::PluginRepoDir(), "/data/me/.nubira/plugins");
    EXPECT_EQ(configuration::PluginDir("pelorin-service"), "/data/me/.nubira/plugins/pelorin-service");
    EXPECT_EQ(configuration::CFHome(), "/data/me/.nubira");
    EXPECT_EQ(configuration::CFConfigDir(), "/data/me/.nubira/.cf");
    EXPECT_EQ(configuration::CFConfigFilePath(), "/data/me/.nubira/.cf/config.json");
    EXPECT_EQ(configuration::TmpDir(), "/data/me/.nubira/tmp");
}

TEST(ConfigHelpers, HomeDirectoryFallbacks) {
    {
        // An empty NUBIRA_HOME counts as unset, so HOME decides.
        ScopedEnv nubira("NUBIRA_HOME", "");
        ScopedEnv home("HOME", "/home/someone");
        EXPECT_EQ(configuration::UserHomeDir(), "/home/someone");
        EXPECT_EQ(configuration::ConfigFilePath(), "/home/someone/.nubira/config.json");
    }
    {
        // With HOME gone as well, the directory comes from the password entry of the effective
        // user.
        ScopedEnv nubira("NUBIRA_HOME", std::nullopt);
        ScopedEnv home("HOME", std::nullopt);
        const passwd* entry = ::getpwuid(::geteuid());
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(configuration::UserHomeDir(), entry->pw_dir);
    }
}

TEST(ConfigHelpers, CreateTmpDirMakesOwnerOnlyDirectoriesAndIgnoresFailure) {
    TempHome home;
    configuration::CreateTmpDir();
    EXPECT_EQ(ModeOf(home.Nubira()), 0700);
    EXPECT_EQ(ModeOf(home.Nubira("tmp")), 0700);

    // Nothing can be created below /dev/null, as it is not a directory. The test passes if the
    // call simply returns.
    ScopedEnv blocked("NUBIRA_HOME", "/dev/null");
    configuration::CreateTmpDir();
}

}  // namespace
