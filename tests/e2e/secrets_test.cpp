// No secret reaches the screen or the trace: every command runs with the
// trace on (standard error, or a file) and colours forced, through token
// refreshes and through failures, and no access token, refresh token, API
// key, password, client secret or webhook URL may appear in what it prints
// or traces.
// The files that hold them, and the trace file, are for the owner only.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "plugin_home.h"
#include "support/e2e.h"

namespace {

namespace fs = std::filesystem;
using e2e::PluginHome;
using testsupport::HalvoSim;
using testsupport::RunResult;
using testsupport::SimTokens;

const std::string ClientSecret = "client-secret-7f3a9c2e";
const std::string APIKey = "tavrix-api-key-5b81d0c4";
const std::string Password = "password-e4a19f7b";
// Whoever knows a Slack webhook URL can post to the channel.
const std::string WebhookURL = "https://hooks.localhost/services/T0/B0/webhook-secret-3e9a";

// The commands as a user types them, against a sim with cluster-1 and one worker.
std::vector<std::vector<std::string>> everyCommand(const std::string& endpoint, const std::string& worker) {
    return {
        {"api"},
        {"api", endpoint},
        {"init", "--host", endpoint, "-u", "user@example.com", "-p", Password},
        {"datacenters"},
        {"machine-types", "dal10"},
        {"vlans", "dal10"},
        {"subnets"},
        {"clusters"},
        {"cluster-get", "cluster-1"},
        {"cluster-create", "--name", "secret-test", "--datacenter", "dal10"},
        {"cluster-config", "cluster-1"},
        {"cluster-service-bind", "cluster-1", "default", "my-service"},
        {"cluster-subnet-add", "cluster-1", "1234"},
        {"workers", "cluster-1"},
        {"worker-get", worker},
        {"worker-add", "cluster-1", "1"},
        {"worker-reboot", "-f", "cluster-1", worker},
        {"worker-reload", "-f", "cluster-1", worker},
        {"webhook-create", "--cluster", "cluster-1", "--type", "slack", "--url", WebhookURL, "--level",
         "Normal"},
        {"credentials-set", "--tavrix-username", "someone", "--tavrix-api-key", APIKey},
        {"credentials-unset"},
        {"worker-rm", "-f", "cluster-1", worker},
        {"cluster-rm", "-f", "cluster-1"},
    };
}

// The parts of a token that identify it: its claims and its signature.
void addToken(std::vector<std::string>& secrets, std::string token) {
    if (token.starts_with("Bearer ")) token.erase(0, 7);
    if (token.empty()) return;
    secrets.push_back(token);
    const std::size_t first = token.find('.'), second = token.find('.', first + 1);
    if (first == std::string::npos || second == std::string::npos) return;
    secrets.push_back(token.substr(first + 1, second - first - 1));
    if (token.size() - second > 16) secrets.push_back(token.substr(second + 1));
}

// The tokens the host holds now (a refresh replaces them).
void addStoredTokens(std::vector<std::string>& secrets, const PluginHome& home) {
    for (const fs::path& file : {home.Nubira() / "config.json", home.Nubira() / ".cf" / "config.json"}) {
        auto config = json::Parse(e2e::ReadFile(file));
        if (!config || !config->IsObject()) continue;
        for (const char* key : {"IAMToken", "IAMRefreshToken", "AccessToken", "RefreshToken"}) {
            auto found = config->AsObject().find(key);
            if (found != config->AsObject().end() && found->second.IsString()) addToken(secrets, found->second.AsString());
        }
    }
}

// Stores access tokens that have expired, so that the next command refreshes
// both, or valid ones.
void storeLogin(const PluginHome& home, const HalvoSim& sim, bool expire, std::vector<std::string>& secrets) {
    const SimTokens expired = sim.IssueTokens(expire ? -120 : 3600), fresh = sim.IssueTokens();
    e2e::WriteFile(home.Nubira() / "config.json",
                   R"({"Region":"us-south","IAMToken":"Bearer )" + expired.AccessToken + R"(","IAMRefreshToken":")" +
                       fresh.RefreshToken + R"(","Account":{"GUID":"acc-1","Name":"demo"}})");
    e2e::WriteFile(home.Nubira() / ".cf" / "config.json",
                   R"({"ConfigVersion":3,"Target":")" + sim.PlatformEndpoint() + R"(","AuthorizationEndpoint":")" +
                       sim.URL() + R"(","AccessToken":"bearer )" +
                       expired.UAAToken + R"(","RefreshToken":")" + fresh.UAARefreshToken +
                       R"(","OrganizationFields":{"GUID":"org","Name":"o"},"SpaceFields":{"GUID":"space","Name":"s"}})");
    addToken(secrets, expired.AccessToken);
    addToken(secrets, fresh.RefreshToken);
    addToken(secrets, expired.UAAToken);
    addToken(secrets, fresh.UAARefreshToken);
}

void expectNoSecret(const std::string& where, const std::string& text, const std::vector<std::string>& secrets) {
    for (const std::string& secret : secrets) {
        EXPECT_EQ(text.find(secret), std::string::npos) << where << " shows the secret " << secret << ":\n" << text;
    }
}

void expectOwnerOnly(const fs::path& path) {
    struct stat info{};
    ASSERT_EQ(::stat(path.c_str(), &info), 0) << path;
    EXPECT_EQ(info.st_mode & 077, 0u) << path << " is open to others: " << std::oct << (info.st_mode & 0777);
}

enum class Trace { StandardError, File };

void runEverything(bool failing, Trace trace) {
    HalvoSim sim({"--clusters", "1", "--workers", "1", "--client-secret", ClientSecret});
    PluginHome home(sim);
    const std::string worker = [&] {
        auto list = json::Parse(sim.Authorized("GET", "/v1/clusters/cluster-1/workers").Body);
        return list && list->IsArray() && !list->AsArray().empty()
                   ? list->AsArray().front().AsObject().at("id").AsString()
                   : std::string("w1");
    }();
    if (failing) {
        sim.SetFaults(R"([{"pathPrefix":"/v1/","status":500,"body":{"incidentID":"inc-1","code":"E1","description":"down"}},
                          {"pathPrefix":"/oidc/","status":400,"body":{"errorCode":"BXNIM0407E","errorMessage":"bad"}},
                          {"pathPrefix":"/oauth/","status":401,"body":{"error":"invalid_token"}}])");
    }
    const fs::path traceFile = home.Path() / "trace.log";
    const testsupport::Headers env = {{"NUBIRA_COLOR", "true"},
                                      {"NUBIRA_TRACE", trace == Trace::File ? traceFile.string() : "true"},
                                      {"PELORIN_IAM_CLIENT_SECRET", ClientSecret}};
    const auto commands = everyCommand(sim.URL(), worker);
    for (std::size_t i = 0; i < commands.size(); ++i) {
        const std::vector<std::string>& args = commands[i];
        SCOPED_TRACE(args.front());
        std::vector<std::string> secrets = {ClientSecret, APIKey, Password, WebhookURL, "webhook-secret-3e9a"};
        // When failing, every other command fails its refresh and the rest
        // reach the failing service.
        storeLogin(home, sim, !failing || i % 2 == 0, secrets);
        fs::remove(traceFile);
        RunResult r = home.Run(args, "", env);
        addStoredTokens(secrets, home);
        EXPECT_TRUE(r.Status == 0 || r.Status == 1) << r.Status << "\n" << r.Out << r.Err;
        expectNoSecret("standard output", r.Out, secrets);
        expectNoSecret("standard error", r.Err, secrets);
        if (trace == Trace::File) {
            ASSERT_TRUE(fs::exists(traceFile));
            expectNoSecret("the trace file", e2e::ReadFile(traceFile), secrets);
            expectOwnerOnly(traceFile);
        } else {
            EXPECT_NE(r.Err.find("latest version is"), std::string::npos) << "the trace is on:\n" << r.Err;
        }
    }
    // The refreshes rewrote the host's files; the api command the plug-in's.
    if (!failing) {
        expectOwnerOnly(home.Nubira() / "config.json");
        expectOwnerOnly(home.Nubira() / ".cf" / "config.json");
    }
    expectOwnerOnly(home.SettingsFile());
}

TEST(Secrets, RefreshesWithTheTraceOnStandardError) { runEverything(false, Trace::StandardError); }
TEST(Secrets, RefreshesWithTheTraceInAFile) { runEverything(false, Trace::File); }
TEST(Secrets, FailuresWithTheTraceOnStandardError) { runEverything(true, Trace::StandardError); }
TEST(Secrets, FailuresWithTheTraceInAFile) { runEverything(true, Trace::File); }

}  // namespace
