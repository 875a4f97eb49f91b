#include "sdk/plugin/host_settings.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "sdk/plugin/abort.h"
#include "support/temp_home.h"

namespace {

using testsupport::TempHome;
using testsupport::WriteText;

TEST(HostSettings, StartUpAndTheCommandRunShareOneReading) {
    TempHome home;
    WriteText(home.Nubira(".cf/config.json"), R"({"ConfigVersion": 3, "Locale": "de_DE"})");
    pluginsdk::HostSettings settings;
    EXPECT_EQ(settings.ForStartUp().Locale(), "de_DE");
    // Another process changes the file after start-up: the run goes on with
    // what start-up read, until it reloads on purpose.
    WriteText(home.Nubira(".cf/config.json"), R"({"ConfigVersion": 3, "Locale": "fr_FR"})");
    const auto run = settings.ForCommandRun();
    EXPECT_EQ(run->Locale(), "de_DE");
    run->Reload();
    EXPECT_EQ(run->Locale(), "fr_FR");
}

TEST(HostSettings, AFileStartUpCouldNotLoadEndsTheCommandRun) {
    TempHome home;
    std::filesystem::create_directories(home.Nubira(".cf/config.json"));  // a folder: unreadable
    pluginsdk::HostSettings settings;
    EXPECT_EQ(settings.ForStartUp().Locale(), "");  // start-up: no locale, no failure
    const auto run = settings.ForCommandRun();
    try {
        (void)run->Trace();
        ADD_FAILURE() << "the command run read an unreadable file without a word";
    } catch (const pluginsdk::Abort& abort) {
        EXPECT_EQ(abort.status, 1);
        ASSERT_TRUE(abort.message);
        EXPECT_TRUE(abort.message->starts_with("Configuration error: ")) << *abort.message;
    }
}

}  // namespace
