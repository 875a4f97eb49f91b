// A settings save interrupted half-way: the temporary file beside the
// settings holds the renewed tokens, so an interrupt must take it away, and
// what a killed run left (nothing can clean up after SIGKILL) goes with the
// next save. Every fsync is slowed down, so that the signal lands while the
// temporary file exists.

#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "plugin_home.h"
#include "sdk/common/json/reader.h"
#include "support/e2e.h"

#ifndef SLOW_FSYNC_PRELOAD
#define SLOW_FSYNC_PRELOAD ""
#endif

namespace {

namespace fs = std::filesystem;
using e2e::PluginHome;
using testsupport::HalvoSim;
using testsupport::RunResult;

std::vector<fs::path> temporaryFiles(const fs::path& dir) {
    std::vector<fs::path> found;
    std::error_code ignored;
    for (fs::recursive_directory_iterator it(dir, ignored), end; it != end; it.increment(ignored)) {
        if (it->path().filename().string().find(".tmp-") != std::string::npos) found.push_back(it->path());
    }
    return found;
}

void storeExpiredLogin(const PluginHome& home, const HalvoSim& sim) {
    const testsupport::SimTokens expired = sim.IssueTokens(-60), fresh = sim.IssueTokens();
    e2e::WriteFile(home.Nubira() / "config.json", R"({"Region":"us-south","IAMToken":"Bearer )" + expired.AccessToken +
                                                      R"(","IAMRefreshToken":")" + fresh.RefreshToken +
                                                      R"(","Account":{"GUID":"","Name":""}})");
}

bool holdsJSONObject(const fs::path& file) {
    auto parsed = json::Parse(e2e::ReadFile(file));
    return parsed && parsed->IsObject();
}

TEST(InterruptedSave, LeavesNoTemporaryFileWithTokens) {
    HalvoSim sim;
    struct Case {
        const char* name;
        int signal;
        int status;
        bool leftBehind;  // until the next save
    };
    const Case cases[] = {
        {"Ctrl-C", SIGINT, 2, false},
        {"SIGTERM", SIGTERM, 2, false},
        {"SIGKILL", SIGKILL, 128 + SIGKILL, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PluginHome home(sim);
        storeExpiredLogin(home, sim);
        const fs::path hostFile = home.Nubira() / "config.json";
        const std::string before = e2e::ReadFile(hostFile);

        // The renewal stores the new tokens; its first save is interrupted.
        const char* asan = std::getenv("ASAN_OPTIONS");
        testsupport::RunOptions options = home.Options(
            {{"LD_PRELOAD", SLOW_FSYNC_PRELOAD},
             {"SLOW_FSYNC_SECONDS", "3"},
             {"ASAN_OPTIONS", std::string(asan ? asan : "") + ":verify_asan_link_order=0"}});
        std::atomic<int> pid{0};
        options.Started = [&pid](int started) { pid = started; };
        auto run = std::async(std::launch::async, [&] { return home.Run({"cluster-token", "c1"}, options); });
        bool saving = false;
        for (int i = 0; i < 400 && !saving; ++i) {
            saving = pid.load() > 0 && !temporaryFiles(home.Nubira()).empty();
            if (!saving) std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        ASSERT_TRUE(saving);
        ASSERT_EQ(::kill(pid.load(), c.signal), 0);
        const RunResult interrupted = run.get();
        EXPECT_EQ(interrupted.Status, c.status) << interrupted.Out << interrupted.Err;
        EXPECT_EQ(e2e::ReadFile(hostFile), before);
        EXPECT_EQ(temporaryFiles(home.Nubira()).empty(), !c.leftBehind);

        // The next save takes away what a killed run left.
        const RunResult next = home.Run({"cluster-token", "c1"});
        EXPECT_EQ(next.Status, 0) << next.Out << next.Err;
        EXPECT_TRUE(temporaryFiles(home.Nubira()).empty());
        EXPECT_TRUE(holdsJSONObject(hostFile));
        EXPECT_NE(e2e::ReadFile(hostFile), before);
    }
}

}  // namespace
