#pragma once

// A scratch NUBIRA_HOME for whole-process command tests: the host's two
// settings files as a login through halvo-sim leaves them, the plug-in's own
// settings pointing at the same halvo-sim, and a runner for the plug-in.

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "sdk/common/json/reader.h"
#include "support/e2e.h"

#ifndef PELORIN_BINARY
#define PELORIN_BINARY "pelorin-service"
#endif

namespace e2e {

inline const std::string OrgGUID = "8a1f3c52-org";
inline const std::string SpaceGUID = "5d2e7b90-space";

inline void WriteFile(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

inline std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The current time as the update check stores it ("2026-01-15T09:00:00Z"),
// for settings that say a check was done just now.
inline std::string NowRFC3339() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    ::gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

class PluginHome {
public:
    enum class Login { LoggedIn, LoggedOut };

    // A logged-in home whose plug-in talks to sim; LoggedOut leaves the home
    // empty, as on a machine where nothing has run yet.
    explicit PluginHome(const testsupport::HalvoSim& sim, Login login = Login::LoggedIn) : sim_(sim) {
        if (login == Login::LoggedOut) return;
        const testsupport::SimTokens tokens = sim.IssueTokens();
        WriteFile(Nubira() / "config.json",
                  R"({"Region":"us-south","IAMToken":"Bearer )" + tokens.AccessToken + R"(","IAMRefreshToken":")" +
                      tokens.RefreshToken + R"(","Account":{"GUID":"","Name":""}})");
        WriteFile(Nubira() / ".cf" / "config.json",
                  R"({"ConfigVersion":3,"Target":")" + sim.PlatformEndpoint() +
                      R"(","APIVersion":"2.75.0","AccessToken":"Bearer )" + tokens.UAAToken + R"(","RefreshToken":")" +
                      tokens.UAARefreshToken + R"(","OrganizationFields":{"GUID":")" + OrgGUID +
                      R"(","Name":"demo-org"},"SpaceFields":{"GUID":")" + SpaceGUID + R"(","Name":"dev"}})");
        WriteSettings(R"({"api-endpoint":")" + sim.URL() + R"("})");
    }

    const std::filesystem::path& Path() const { return home_.Path(); }
    std::filesystem::path Nubira() const { return home_.Path() / ".nubira"; }
    std::filesystem::path SettingsFile() const { return Nubira() / "plugins" / "pelorin-service" / "config.json"; }

    void WriteSettings(const std::string& json) const { WriteFile(SettingsFile(), json); }
    // A stored plug-in setting, or null.
    json::Value Setting(const std::string& key) const {
        auto settings = json::Parse(ReadFile(SettingsFile()));
        if (!settings || !settings->IsObject()) return {};
        auto found = settings->AsObject().find(key);
        return found == settings->AsObject().end() ? json::Value() : found->second;
    }

    // Runs the plug-in with a command line, colours off, answering prompts
    // with input.
    // started, when given, receives the process id.
    testsupport::RunResult Run(const std::vector<std::string>& args, const std::string& input = "",
                               const testsupport::Headers& extraEnv = {},
                               std::function<void(int pid)> started = {}) const {
        testsupport::RunOptions options = Options(extraEnv);
        options.Stdin = input;
        options.Started = std::move(started);
        return Run(args, options);
    }
    testsupport::RunResult Run(const std::vector<std::string>& args, const testsupport::RunOptions& options) const {
        return testsupport::Run(PELORIN_BINARY, args, options);
    }
    // What Run starts the plug-in with, for a test to adjust.
    testsupport::RunOptions Options(const testsupport::Headers& extraEnv = {}) const {
        testsupport::RunOptions options;
        options.Env = {{"NUBIRA_HOME", home_.String()},
                       {"NUBIRA_COLOR", "false"},
                       {"NUBIRA_PLUGIN_NAMESPACE", "pel"},
                       {"PELORIN_PLUGIN_REPO_URL", sim_.URL() + "/nb/list/pelorin-service"}};
        options.Env.insert(options.Env.end(), extraEnv.begin(), extraEnv.end());
        options.Timeout = std::chrono::seconds(30);
        return options;
    }

private:
    const testsupport::HalvoSim& sim_;
    testsupport::TempDir home_{"pel-home"};
};

// The requests that reached the service API (the update check and the
// token endpoints left out), oldest first.
inline std::vector<testsupport::RecordedRequest> ServiceRequests(const testsupport::HalvoSim& sim) {
    std::vector<testsupport::RecordedRequest> service;
    for (auto& request : sim.Requests()) {
        if (request.Path.starts_with("/v1/")) service.push_back(std::move(request));
    }
    return service;
}

// "METHOD PATH BODY" per request, for comparing a whole exchange at once.
inline std::vector<std::string> Summaries(const std::vector<testsupport::RecordedRequest>& requests) {
    std::vector<std::string> lines;
    for (const auto& r : requests) lines.push_back(r.Method + " " + r.Path + (r.Body.empty() ? "" : " " + r.Body));
    return lines;
}

// The usage failure of a command: its help between the failure lines and
// the top level's empty line.
inline std::string UsageFailure(const std::string& before, const std::string& help) {
    return before + "FAILED\nIncorrect Usage.\n\n" + help + "\n";
}

}  // namespace e2e
