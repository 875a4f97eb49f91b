#pragma once

// Runs the plug-in's commands in process, as the command run does: a
// configured login, settings in memory, the fake HTTP client, a fixed clock
// and a sleeper that only records. Colours are off.

#include <chrono>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "plugin/session/login.h"
#include "support/memory_persistor.h"
#include "support/temp_home.h"
#include "support/fake_http_client.h"
#include "support/fake_plugin_context.h"

namespace testsupport {

struct CommandOutcome {
    int status = 0;
    std::string out;       // standard output's document (--json, cluster-token)
    std::string messages;  // what the command says
    std::string err;       // progress, which goes to standard error alone
};

class CommandHarness {
public:
    // The service's base URL the session uses.
    static constexpr const char* BaseURL = "https://pelorin.test/v1";

    CommandHarness();
    ~CommandHarness();

    // Runs one command line (the command's name first), reading input as
    // the user's answers.
    CommandOutcome Run(std::vector<std::string> args, const std::string& input = "");

    // A JWT valid for an hour from now, or expired a second ago; sub holds
    // marker.
    std::string ValidToken(const std::string& marker) const;
    std::string ExpiredToken(const std::string& marker) const;
    // A JWT that expires that many seconds from now.
    std::string TokenExpiringIn(int seconds, const std::string& marker) const;

    // One renewal's answer from a token service, on the fake client. IAM
    // answers with new IAM and UAA tokens (stored as "Bearer " and the JWT)
    // and refresh tokens "refresh-2" and "uaa-refresh-2"; UAA with a new UAA
    // token ("bearer " and the JWT) and "uaa-refresh-3".
    void StubIAMRenewal(const std::string& iamJWT, const std::string& uaaJWT);
    void StubUAARenewal(const std::string& uaaJWT);

    // Commands that clean up kubectl's configuration find none here, never
    // the user's own.
    ScopedEnv kubeconfig{"KUBECONFIG", std::string("/nonexistent/plugin-home/kubeconfig")};
    std::shared_ptr<testsupport::MemoryPersistor> persistor =
        std::make_shared<testsupport::MemoryPersistor>("{}");
    std::unique_ptr<pluginsdk::PluginConfig> settings;
    // A logged-in host: its API and UAA endpoints (the token services'
    // paths are /oidc/token and /oauth/token on the fake client), and valid
    // tokens in host.
    FakePluginContext context;
    // The renewal lock of every run; by default one that coordinates with
    // nobody (tests set what another process does meanwhile).
    session::Login::RenewalLocker lockRenewal = [] { return authentication::RenewalLock(); };
    FakeHttpClient http;
    std::chrono::system_clock::time_point now = std::chrono::system_clock::time_point(std::chrono::seconds(1'800'000'000));
    // Each sleep is recorded and moves the clock on by its length.
    std::vector<std::chrono::milliseconds> sleeps;
    // Whether progress is shown as on a terminal.
    bool errIsTerminal = false;
    // The names of the flags the commands run so far have read.
    std::set<std::string> flagsRead;
};

}  // namespace testsupport
