#pragma once

// Whole-process test support: run the real binaries with a chosen
// environment, start halvo-sim on a free loopback port and steer it.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/test_server.h"

namespace testsupport {

using Headers = std::vector<std::pair<std::string, std::string>>;

struct RunResult {
    int Status = -1;  // exit status; 128 + the signal when a signal ended it
    bool TimedOut = false;
    std::string Out;
    std::string Err;
};

struct RunOptions {
    // The child sees only PATH (and sanitizer settings) plus these.
    Headers Env;
    std::string Stdin;
    std::chrono::milliseconds Timeout{60000};
    std::filesystem::path WorkingDirectory;
    // Called with the child's process id once it runs (on the calling
    // thread), for a test that signals it.
    std::function<void(int pid)> Started;
    // Standard output goes to this file (such as /dev/full) instead of Out.
    std::filesystem::path StdoutFile;
    // Standard input comes from this file (such as /dev/zero) instead of Stdin.
    std::filesystem::path StdinFile;
    // Like `| head -c N`: once Out holds at least this many bytes, the
    // reading end of standard output is closed.
    std::optional<std::size_t> StdoutReadLimit;
};

// Runs a program to its end (or kills it, and whatever it started, at the
// time-out) and captures its output.
RunResult Run(const std::string& program, const std::vector<std::string>& args, const RunOptions& options = {});

// A fresh directory, removed with everything in it at the end of the test.
class TempDir {
public:
    explicit TempDir(std::string_view prefix = "e2e");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    std::string String() const { return path_.string(); }

private:
    std::filesystem::path path_;
};

// An HTTP exchange as the client saw it, whatever the server did.
struct HttpAnswer {
    bool Answered = false;  // a status line and all headers arrived
    bool Complete = false;  // and the whole body the headers announced
    bool TimedOut = false;
    int Status = 0;
    Headers ResponseHeaders;
    std::string Body;

    std::string Header(std::string_view name) const;
};

// One HTTP/1.1 request over a plain loopback socket ("Connection: close").
HttpAnswer HttpExchange(int port, const std::string& method, const std::string& target, const Headers& headers = {},
                        const std::string& body = "", std::chrono::milliseconds timeout = std::chrono::seconds(10));

// Tokens as the IAM endpoint issues them (bare, without "Bearer ").
struct SimTokens {
    std::string AccessToken;
    std::string RefreshToken;
    std::string UAAToken;
    std::string UAARefreshToken;
};

// A halvo-sim process on a free port of 127.0.0.1, stopped with the object.
class HalvoSim {
public:
    // Extra command-line options, such as {"--token-lifetime", "5"}.
    explicit HalvoSim(std::vector<std::string> options = {});
    ~HalvoSim();
    HalvoSim(const HalvoSim&) = delete;
    HalvoSim& operator=(const HalvoSim&) = delete;

    int Port() const { return port_; }
    // "http://127.0.0.1:PORT"
    std::string URL() const;
    // "http://api.localhost:PORT": a platform endpoint whose IAM endpoint
    // ("http://iam.localhost:PORT") is this same server.
    std::string PlatformEndpoint() const;
    // Started with --kube-api: the clusters' Kubernetes API,
    // "https://127.0.0.1:PORT" (else 0 and "").
    int KubeAPIPort() const { return kubePort_; }
    std::string KubeAPIURL() const;

    HttpAnswer Request(const std::string& method, const std::string& target, const Headers& headers = {},
                       const std::string& body = "") const;
    // A request with a fresh, valid IAM token in its Authorization header.
    HttpAnswer Authorized(const std::string& method, const std::string& target, const std::string& body = "") const;

    // Tokens for the sim's default user; a negative lifetime gives tokens that
    // are already expired, a positive offset an issue time in the future.
    SimTokens IssueTokens(int64_t lifetimeSeconds = 3600, int64_t issuedAtOffset = 0) const;

    // The requests received so far (control requests excepted), oldest first.
    std::vector<RecordedRequest> Requests() const;
    void ClearRequests() const;
    // Adds fault overrides (see tools/halvo-sim/faults.h for the JSON form).
    void SetFaults(const std::string& json) const;
    void ClearFaults() const;

private:
    int pid_ = -1;
    int port_ = 0;
    int kubePort_ = 0;
};

// A host installation for whole-process tests: a temporary NUBIRA_HOME, and
// an environment in which nb and the plug-in reach nothing but the given
// halvo-sim (its platform endpoint, its plug-in repository and, until a
// command sets another, its service endpoint).
class Host {
public:
    explicit Host(const HalvoSim& sim);

    const std::filesystem::path& Home() const { return home_.Path(); }
    // NUBIRA_HOME, HOME and the deployment settings; extra entries win.
    Headers Env(const Headers& extra = {}) const;

    RunResult Nb(const std::vector<std::string>& args, const std::string& stdinText = "",
                 const Headers& extraEnv = {}) const;
    // nb login with an API key against the sim; the test fails when it does.
    void Login() const;
    // nb plugin install of the built plug-in; the test fails when it does.
    void InstallPlugin() const;
    // nb pel ARGS...
    RunResult Pel(const std::vector<std::string>& args, const std::string& stdinText = "",
                  const Headers& extraEnv = {}) const;

private:
    const HalvoSim& sim_;
    TempDir home_{"nubira-home"};
};

}  // namespace testsupport
