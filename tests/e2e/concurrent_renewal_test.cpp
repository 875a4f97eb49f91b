// Commands side by side with an expired login, as kubectl's exec entries,
// watch loops and scripts run them, against a token service that accepts
// each refresh token once: one process renews, the others wait for it and
// use what it stored. Nobody is logged out.

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "json_paths.h"
#include "plugin_home.h"
#include "sdk/common/json/reader.h"
#include "support/e2e.h"

namespace {

namespace fs = std::filesystem;
using e2e::PluginHome;
using testsupport::HalvoSim;
using testsupport::RunResult;
using ::testing::HasSubstr;

// Both login files as a login leaves them, with access tokens `access` and
// the refresh tokens of `refresh`; an update check done just now, so that
// the runs send nothing but renewals and their commands.
void storeLogin(const PluginHome& home, const HalvoSim& sim, const testsupport::SimTokens& access,
                const testsupport::SimTokens& refresh) {
    e2e::WriteFile(home.Nubira() / "config.json", R"({"Region":"us-south","IAMToken":"Bearer )" + access.AccessToken +
                                                      R"(","IAMRefreshToken":")" + refresh.RefreshToken +
                                                      R"(","Account":{"GUID":"","Name":""}})");
    e2e::WriteFile(home.Nubira() / ".cf" / "config.json",
                   R"({"ConfigVersion":3,"Target":")" + sim.PlatformEndpoint() + R"(","AuthorizationEndpoint":")" +
                       sim.URL() + R"(","APIVersion":"2.75.0","AccessToken":"Bearer )" + access.UAAToken +
                       R"(","RefreshToken":")" + refresh.UAARefreshToken + R"(","OrganizationFields":{"GUID":")" +
                       e2e::OrgGUID + R"(","Name":"demo-org"},"SpaceFields":{"GUID":")" + e2e::SpaceGUID +
                       R"(","Name":"dev"}})");
    home.WriteSettings(R"({"api-endpoint":")" + sim.URL() + R"(","latest-version":"0.0.1","latest-version-checked":")" +
                       e2e::NowRFC3339() + R"("})");
}

int countRequests(const HalvoSim& sim, const std::string& path) {
    int count = 0;
    for (const auto& request : sim.Requests()) count += request.Method == "POST" && request.Path == path;
    return count;
}

std::string credentialToken(const RunResult& run) {
    auto parsed = json::Parse(run.Out);
    if (!parsed || !parsed->IsObject()) return "";
    return e2e::Text(*parsed, {"status", "token"});
}

TEST(ConcurrentRenewal, OneRenewalPerExpiryReachesTheTokenService) {
    const std::vector<std::string> clusters = {"clusters"}, token = {"cluster-token", "c1"};
    struct Case {
        const char* name;
        std::vector<std::vector<std::string>> runs;
        int uaaRenewals;  // -1: none or one, depending on which run renews
    };
    const Case cases[] = {
        {"every command that renews", {clusters, clusters, clusters, clusters, clusters, clusters}, 1},
        {"kubectl's credentials beside other commands", {token, clusters, token, clusters, token, token, token}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HalvoSim sim({"--single-use-refresh", "--clusters", "1"});
        PluginHome home(sim);
        storeLogin(home, sim, sim.IssueTokens(-60), sim.IssueTokens());
        sim.ClearRequests();

        std::vector<std::future<RunResult>> runs;
        for (const auto& args : c.runs) {
            runs.push_back(std::async(std::launch::async, [&home, &args] { return home.Run(args); }));
        }
        std::vector<std::string> credentials;
        for (std::size_t i = 0; i < runs.size(); ++i) {
            const RunResult run = runs[i].get();
            SCOPED_TRACE(c.runs[i].front() + " #" + std::to_string(i));
            EXPECT_EQ(run.Status, 0) << run.Out << run.Err;
            if (c.runs[i] == token) credentials.push_back(credentialToken(run));
        }
        EXPECT_EQ(countRequests(sim, "/oidc/token"), 1);
        if (c.uaaRenewals >= 0) {
            EXPECT_EQ(countRequests(sim, "/oauth/token"), c.uaaRenewals);
        } else {
            EXPECT_LE(countRequests(sim, "/oauth/token"), 1);
        }
        // Every credential carries the one renewed token, which is stored.
        const std::string stored = e2e::ReadFile(home.Nubira() / "config.json");
        for (const std::string& credential : credentials) {
            EXPECT_FALSE(credential.empty());
            EXPECT_THAT(stored, HasSubstr("Bearer " + credential));
        }
        // And the stored login goes on working.
        sim.ClearRequests();
        const RunResult next = home.Run(clusters);
        EXPECT_EQ(next.Status, 0) << next.Out << next.Err;
        EXPECT_EQ(countRequests(sim, "/oidc/token") + countRequests(sim, "/oauth/token"), 0);
    }
}

// Holds the renewal lock the way another process renewing the login does.
class HeldRenewalLock {
public:
    explicit HeldRenewalLock(const fs::path& path) {
        fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        locked_ = fd_ >= 0 && ::flock(fd_, LOCK_EX | LOCK_NB) == 0;
    }
    HeldRenewalLock(const HeldRenewalLock&) = delete;
    HeldRenewalLock& operator=(const HeldRenewalLock&) = delete;
    ~HeldRenewalLock() { Release(); }
    bool Locked() const { return locked_; }
    void Release() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
    bool locked_ = false;
};

// The settings are read again once the lock is held: what the other process
// stored while this one waited is used, and the token service is not asked.
TEST(ConcurrentRenewal, ARunWaitingForAnotherRenewalUsesTheTokenItStored) {
    HalvoSim sim({"--single-use-refresh"});
    PluginHome home(sim);
    const testsupport::SimTokens expired = sim.IssueTokens(-60), renewed = sim.IssueTokens();
    storeLogin(home, sim, expired, sim.IssueTokens());
    HeldRenewalLock lock(home.Nubira() / "token-renewal.lock");
    ASSERT_TRUE(lock.Locked());
    sim.ClearRequests();

    auto run = std::async(std::launch::async, [&home] { return home.Run({"cluster-token", "c1"}); });
    // The run finds the token expired and waits for the lock; meanwhile the
    // "other process" stores its renewal and lets go.
    ASSERT_EQ(run.wait_for(std::chrono::seconds(2)), std::future_status::timeout);
    storeLogin(home, sim, renewed, renewed);
    lock.Release();

    const RunResult done = run.get();
    EXPECT_EQ(done.Status, 0) << done.Out << done.Err;
    EXPECT_EQ(credentialToken(done), renewed.AccessToken);
    EXPECT_EQ(countRequests(sim, "/oidc/token") + countRequests(sim, "/oauth/token"), 0);
}

}  // namespace
