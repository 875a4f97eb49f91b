// kubectl against halvo-sim's Kubernetes API stand-in, signed in through the
// exec entry that cluster-config --merge writes: it keeps working after the
// login's token has expired, where a static token stops.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <thread>

#include "plugin_home.h"
#include "support/e2e.h"

namespace {

namespace fs = std::filesystem;
using testsupport::HalvoSim;
using testsupport::Host;
using testsupport::RunResult;
using ::testing::HasSubstr;

// Gives the first executable kubectl in the order of PATH, or "" when there is none or PATH is
// unset. Empty entries, which a shell would read as the current directory, are passed over.
std::string findKubectl() {
    std::stringstream dirs(std::getenv("PATH") ? std::getenv("PATH") : "");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        const fs::path candidate = fs::path(dir) / "kubectl";
        if (!dir.empty() && ::access(candidate.c_str(), X_OK) == 0) return candidate.string();
    }
    return "";
}

// Long enough for the steps before the wait on a loaded machine.
constexpr int TokenLifetime = 10;

// The members are built in this order because host_ needs a running sim_. All tokens of the
// simulator live for TokenLifetime seconds, so the steps of a test that rely on the first login
// have to be done within that time.
class KubectlExec : public ::testing::Test {
protected:
    HalvoSim sim_{{"--kube-api", "--token-lifetime", std::to_string(TokenLifetime)}};
    Host host_{sim_};
    testsupport::TempDir files_{"kubectl-exec"};
    const std::string kubectl_ = findKubectl();

    void SetUp() override {
        if (kubectl_.empty()) GTEST_SKIP() << "kubectl is not installed (Debian package kubernetes-client)";
        host_.Login();
        host_.InstallPlugin();
        // The cluster that merge() names; without it there would be no configuration to merge.
        ASSERT_EQ(sim_.Authorized("POST", "/v1/clusters",
                                 R"({"name": "c1", "machineType": "free", "workerNum": 1, "billing": "hourly"})")
                      .Status,
                  201);
    }

    // Where kubectl finds nb, which runs the installed plug-in.
    testsupport::Headers env(const fs::path& kubeconfig) const {
        // The folder of the nb under test comes first, so the exec entry, which kubectl looks up
        // through PATH, finds it before an installed one. PATH is set whenever a test gets here,
        // as kubectl was found through it.
        const std::string path = fs::path(NB_BINARY).parent_path().string() + ":" + std::getenv("PATH");
        return host_.Env({{"KUBECONFIG", kubeconfig.string()}, {"PATH", path}});
    }

    RunResult merge(const fs::path& kubeconfig, const std::vector<std::string>& more = {}) const {
        std::vector<std::string> args = {"cluster-config", "c1", "--merge"};
        args.insert(args.end(), more.begin(), more.end());
        return host_.Pel(args, "", {{"KUBECONFIG", kubeconfig.string()}});
    }

    RunResult kube(const fs::path& kubeconfig, const std::vector<std::string>& args) const {
        // The request timeout is below the 60 seconds for the process, which leaves kubectl time
        // to report a stuck request itself.
        std::vector<std::string> line = {"--request-timeout=20s"};
        line.insert(line.end(), args.begin(), args.end());
        return testsupport::Run(kubectl_, line, {.Env = env(kubeconfig), .Timeout = std::chrono::seconds(60)});
    }

    // Returns the whole configuration file, not just the token, so it is good for seeing that
    // something changed but not for use as a credential.
    std::string storedIAMToken() const { return e2e::ReadFile(host_.Home() / ".nubira" / "config.json"); }
};

TEST_F(KubectlExec, TheExecEntryOutlivesTheTokenAStaticOneDoesNot) {
    // One file for each kind of entry, so that neither merge can change what the other test step
    // uses.
    const fs::path withExec = files_.Path() / "exec", withToken = files_.Path() / "token";
    // Both kinds must work while the token is fresh. Otherwise the failure of the static one
    // further down could have some other cause than its age.
    for (const fs::path& kubeconfig : {withToken, withExec}) {
        SCOPED_TRACE(kubeconfig.filename().string());
        // The exec entry is what a merge writes without being asked; the static token needs --auth
        // token.
        const RunResult merged = kubeconfig == withToken ? merge(kubeconfig, {"--auth", "token"}) : merge(kubeconfig);
        ASSERT_EQ(merged.Status, 0) << merged.Out << merged.Err;
        const RunResult raw = kube(kubeconfig, {"get", "--raw", "/api/v1/namespaces"});
        EXPECT_EQ(raw.Status, 0) << raw.Out << raw.Err;
        EXPECT_THAT(raw.Out, HasSubstr("\"kube-system\""));
        const RunResult listed = kube(kubeconfig, {"get", "namespaces", "-o", "name"});
        EXPECT_EQ(listed.Status, 0) << listed.Out << listed.Err;
        EXPECT_THAT(listed.Out, HasSubstr("namespace/default\n"));
    }

    // Every token issued so far has expired after this.
    const std::string before = storedIAMToken();
    // One second more than the lifetime: a token issued just before this line lasts 10 seconds,
    // and the wait takes 11.
    std::this_thread::sleep_for(std::chrono::seconds(TokenLifetime + 1));

    // The token is dead by now, so kubectl can succeed just because the command in the exec entry
    // gets a new one.
    const RunResult renewed = kube(withExec, {"get", "namespaces", "-o", "name"});
    EXPECT_EQ(renewed.Status, 0) << renewed.Out << renewed.Err;
    EXPECT_THAT(renewed.Out, HasSubstr("namespace/default\n"));
    EXPECT_NE(storedIAMToken(), before) << "the renewed login is stored for the host and the next command";

    // Runs after the login was renewed, and still fails: the copy of the old token in this file is
    // not touched by the renewal.
    const RunResult expired = kube(withToken, {"get", "namespaces", "-o", "name"});
    EXPECT_NE(expired.Status, 0);
    EXPECT_THAT(expired.Err, HasSubstr("Unauthorized")) << expired.Err;
}

TEST_F(KubectlExec, ALoggedOutUserIsToldToLogIn) {
    const fs::path kubeconfig = files_.Path() / "config";
    // Merged while still logged in. The entry stays in the file after the logout, so it is the
    // sign-in command run by kubectl that has to notice the missing login and say what to do.
    const RunResult merged = merge(kubeconfig);
    ASSERT_EQ(merged.Status, 0) << merged.Out << merged.Err;
    const RunResult logout = host_.Nb({"logout"});
    ASSERT_EQ(logout.Status, 0) << logout.Out << logout.Err;

    const RunResult run = kube(kubeconfig, {"get", "namespaces"});
    EXPECT_NE(run.Status, 0);
    EXPECT_THAT(run.Err, HasSubstr("'nb login'")) << run.Err;
}

// A cluster whose name looks like a flag: the exec entry puts "--" before
// it, so that cluster-token takes it as the name, not as an unknown flag
// ("-x") or a request for help ("-h", which printed no credential at all).
TEST_F(KubectlExec, AClusterNamedLikeAFlagSignsIn) {
    // "-x" would be an unknown flag and "-h" a known one, two different ways to misread a name.
    for (const std::string name : {"-x", "-h"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(sim_.Authorized("POST", "/v1/clusters",
                                  R"({"name": ")" + name + R"(", "machineType": "free", "workerNum": 1, "billing": "hourly"})")
                      .Status,
                  201);
        const fs::path kubeconfig = files_.Path() / ("config" + name);
        // merge() can't be used here, as it puts the name before the flags and without the "--"
        // that this command line needs as well.
        const RunResult merged = host_.Pel({"cluster-config", "--merge", "--", name}, "", {{"KUBECONFIG", kubeconfig.string()}});
        ASSERT_EQ(merged.Status, 0) << merged.Out << merged.Err;
        // Fixes the order of the arguments: the separator has to stand directly before the name,
        // since what follows it is no longer read as a flag.
        EXPECT_THAT(e2e::ReadFile(kubeconfig), HasSubstr("- \"cluster-token\"\n      - \"--\"\n      - \"" + name + "\"\n"));
        const RunResult listed = kube(kubeconfig, {"get", "namespaces", "-o", "name"});
        EXPECT_EQ(listed.Status, 0) << listed.Out << listed.Err;
        EXPECT_THAT(listed.Out, HasSubstr("namespace/default\n"));
    }
}

}  // namespace
