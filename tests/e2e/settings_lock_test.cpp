// Settings files whose lock another program holds, as `flock
// ~/.nubira/config.json.lock sleep 1000` does, or a program stuck in the
// middle of a save: a command that must save there waits a few seconds,
// not forever, and the settings file stays as it was.

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include "plugin_home.h"
#include "support/e2e.h"

namespace {

namespace fs = std::filesystem;
using e2e::PluginHome;
using testsupport::RunResult;
using ::testing::HasSubstr;

// Holds the lock the way flock(1) does, for as long as the object lives.
class HeldLock {
public:
    explicit HeldLock(const fs::path& path) {
        fs::create_directories(path.parent_path());
        fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        locked_ = fd_ >= 0 && ::flock(fd_, LOCK_EX | LOCK_NB) == 0;
    }
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;
    ~HeldLock() {
        if (fd_ >= 0) ::close(fd_);
    }
    bool Locked() const { return locked_; }

private:
    int fd_ = -1;
    bool locked_ = false;
};

std::optional<std::string> contentOf(const fs::path& file) {
    if (!fs::exists(file)) return std::nullopt;
    return e2e::ReadFile(file);
}

TEST(SettingsLock, ASaveBehindAHeldLockEndsWithinSecondsAndChangesNothing) {
    testsupport::HalvoSim sim({"--clusters", "1"});
    const testsupport::SimTokens fresh = sim.IssueTokens(), expired = sim.IssueTokens(-60);
    enum class Home { Fresh, ExpiredToken, LoggedIn };
    struct Case {
        const char* name;
        Home home;
        std::vector<std::string> args;
        const char* settings;  // below .nubira: the file the command saves, whose lock is held
        const char* failure;   // what the command ends with; "" when it completes
    };
    const Case cases[] = {
        {"the first run", Home::Fresh, {"clusters"}, "config.json", "another program holds the lock file "},
        {"a token renewal", Home::ExpiredToken, {"clusters"}, "config.json", "another program holds the lock file "},
        {"a plug-in setting", Home::LoggedIn, {"api", sim.URL()}, "plugins/pelorin-service/config.json",
         "could not be saved in the plug-in's settings file"},
        // Its saves fail silently, and the command runs.
        {"the update check", Home::LoggedIn, {"clusters"}, "plugins/pelorin-service/config.json", ""},
    };
    // The cases wait side by side.
    std::vector<std::unique_ptr<PluginHome>> homes;
    std::vector<std::unique_ptr<HeldLock>> locks;
    std::vector<std::optional<std::string>> before;
    std::vector<std::future<RunResult>> runs;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto home = std::make_unique<PluginHome>(sim, c.home == Home::Fresh ? PluginHome::Login::LoggedOut
                                                                           : PluginHome::Login::LoggedIn);
        if (c.home == Home::ExpiredToken) {
            e2e::WriteFile(home->Nubira() / "config.json",
                           R"({"Region":"us-south","IAMToken":"Bearer )" + expired.AccessToken +
                               R"(","IAMRefreshToken":")" + fresh.RefreshToken + R"(","Account":{"GUID":"","Name":""}})");
            home->WriteSettings(R"({"api-endpoint":")" + sim.URL() +
                                R"(","latest-version":"0.0.1","latest-version-checked":")" + e2e::NowRFC3339() + R"("})");
        }
        const fs::path settings = home->Nubira() / c.settings;
        locks.push_back(std::make_unique<HeldLock>(settings.string() + ".lock"));
        ASSERT_TRUE(locks.back()->Locked());
        before.push_back(contentOf(settings));
        const PluginHome& started = *home;
        homes.push_back(std::move(home));
        runs.push_back(std::async(std::launch::async, [&started, &c] { return started.Run(c.args); }));
    }
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        const RunResult run = runs[i].get();
        const fs::path settings = homes[i]->Nubira() / c.settings;
        EXPECT_FALSE(run.TimedOut);
        if (*c.failure != '\0') {
            EXPECT_EQ(run.Status, 1) << run.Out << run.Err;
            EXPECT_THAT(run.Out, HasSubstr(c.failure)) << run.Out << run.Err;
            if (std::string_view(c.failure).starts_with("another program")) {
                EXPECT_THAT(run.Out, HasSubstr(c.failure + settings.string() + ".lock. Try again when it has finished."));
            }
        } else {
            EXPECT_EQ(run.Status, 0) << run.Out << run.Err;
            EXPECT_THAT(run.Out, HasSubstr("\nOK\n")) << run.Out << run.Err;
        }
        EXPECT_EQ(contentOf(settings), before[i]);
    }
}

}  // namespace
