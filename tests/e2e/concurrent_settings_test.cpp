// Two processes over the host's settings at once: a login to another region
// and organisation while a command renews its tokens. The command saves
// after the login; both must be in the files afterwards.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "plugin_home.h"
#include "sdk/common/json/reader.h"
#include "support/e2e.h"

namespace {

namespace fs = std::filesystem;
using testsupport::HalvoSim;
using testsupport::Host;
using testsupport::RunResult;

json::Value::Object objectIn(const fs::path& file) {
    auto parsed = json::Parse(e2e::ReadFile(file));
    if (!parsed || !parsed->IsObject()) return {};
    return parsed->AsObject();
}

TEST(ConcurrentSettings, ALoginDuringATokenRenewalSurvivesTheRenewalsSave) {
    HalvoSim sim;
    Host host(sim);
    host.Login();
    host.InstallPlugin();
    const fs::path hostFile = host.Home() / ".nubira" / "config.json";
    const fs::path cfFile = host.Home() / ".nubira" / ".cf" / "config.json";

    // The command finds an expired IAM token and renews it first; both files
    // also hold a key of a newer host.
    const testsupport::SimTokens fresh = sim.IssueTokens();
    const testsupport::SimTokens expired = sim.IssueTokens(-60);
    e2e::WriteFile(hostFile, R"({"Region":"us-south","IAMToken":"Bearer )" + expired.AccessToken +
                                 R"(","IAMRefreshToken":")" + fresh.RefreshToken + R"(","FutureSetting":"host"})");
    std::string cf = e2e::ReadFile(cfFile);
    ASSERT_EQ(cf.front(), '{');
    e2e::WriteFile(cfFile, "{\"FutureSetting\": \"cf\"," + cf.substr(1));

    // The token service answers the renewal late, and the login runs in that
    // time. A recent update check keeps the command from fetching one, which
    // would bound the renewal to 3 seconds.
    sim.SetFaults(R"({"method": "POST", "path": "/oidc/token", "delay": 5, "times": 1})");
    RunResult command;
    std::thread running([&] {
        command = host.Pel({"clusters"}, "", {{"latest-version", "0.0.1"}, {"latest-version-checked", e2e::NowRFC3339()}});
    });
    bool renewing = false;
    for (int i = 0; i < 400 && !renewing; ++i) {
        for (const auto& request : sim.Requests()) renewing |= request.Method == "POST" && request.Path == "/oidc/token";
        if (!renewing) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    RunResult login;
    if (renewing) {
        login = host.Nb({"login", "-a", sim.PlatformEndpoint(), "--apikey", "e2e-key", "-r", "eu-de", "-o", "other-org"});
    }
    running.join();
    ASSERT_TRUE(renewing) << command.Out << command.Err;
    ASSERT_EQ(login.Status, 0) << login.Out << login.Err;
    EXPECT_EQ(command.Status, 0) << command.Out << command.Err;

    const json::Value::Object hostSettings = objectIn(hostFile);
    const json::Value::Object cfSettings = objectIn(cfFile);
    ASSERT_FALSE(hostSettings.empty()) << e2e::ReadFile(hostFile);
    ASSERT_FALSE(cfSettings.empty()) << e2e::ReadFile(cfFile);
    EXPECT_EQ(hostSettings.at("Region"), json::Value("eu-de"));
    EXPECT_EQ(cfSettings.at("OrganizationFields").AsObject().at("Name"), json::Value("other-org"));
    EXPECT_NE(hostSettings.at("IAMToken"), json::Value("Bearer " + expired.AccessToken));
    EXPECT_EQ(hostSettings.count("FutureSetting"), 1u) << e2e::ReadFile(hostFile);
    EXPECT_EQ(cfSettings.count("FutureSetting"), 1u) << e2e::ReadFile(cfFile);

    // The tokens in the files work for the next command.
    RunResult next = host.Pel({"clusters"});
    EXPECT_EQ(next.Status, 0) << next.Out << next.Err;
}

}  // namespace
